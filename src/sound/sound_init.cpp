// The one-time initialisation of the sound-file library: the shared message
// buffer first (every later report formats into it), then the header state.
#include "errors/errors.h"
#include "headers/headers.h"
#include "sound/sound.h"
#include "sound/sound_table.h"

namespace {
bool initialization_attempted = false;
bool layer_ready = false;
}  // namespace

// Initialisation is attempted once: the flag is set before any work, so a
// failure is not retried. After a failure the answer stays -1, so that no
// caller goes on to use a header state that does not exist.
int initialize_sound_layer() {
  if (initialization_attempted) return layer_ready ? 0 : -1;
  initialization_attempted = true;
  if (mus_allocate_error_buffer() == -1) return -1;
  if (initialize_header_state() == -1) {
    // Reports then format into a buffer of their own, never the released one.
    mus_release_error_buffer();
    return -1;
  }
  layer_ready = true;
  return 0;
}

bool sound_layer_ready() { return layer_ready; }
