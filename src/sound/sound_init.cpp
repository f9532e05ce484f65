// The one-time initialisation of the sound-file library: the shared message
// buffer first (every later report formats into it), then the calling
// thread's header state. And its counterpart, the release of everything the
// library holds.
#include <atomic>

#include "errors/errors.h"
#include "errors/lock.h"
#include "headers/headers.h"
#include "sound/sound.h"
#include "sound/sound_table.h"

namespace {
enum LayerState : int { not_attempted, ready, failed };
// Read without the lock on every operation; written under it, once per
// attempt.
std::atomic<int> layer_state{not_attempted};
MusLock initialization_lock;
}  // namespace

// Initialisation is attempted once: a failure is not retried. After a
// failure the answer stays -1, so that no caller goes on to use a header
// state that does not exist.
int initialize_sound_layer() {
  int state = layer_state.load(std::memory_order_acquire);
  if (state == not_attempted) {
    MusLockHold hold(initialization_lock);
    state = layer_state.load(std::memory_order_relaxed);
    if (state == not_attempted) {
      state = failed;
      if (mus_allocate_error_buffer() == 0) {
        if (initialize_header_state() == 0) {
          state = ready;
        } else {
          // Reports then format into a buffer of their own, never the released one.
          mus_release_error_buffer();
        }
      }
      layer_state.store(state, std::memory_order_release);
    }
  }
  return state == ready ? 0 : -1;
}

bool sound_layer_ready() { return layer_state.load(std::memory_order_acquire) == ready; }

void release_sound_layer() {
  MusLockHold hold(initialization_lock);
  release_sound_table();
  mus_file_release_table();
  release_header_states();
  mus_release_error_buffer();
  layer_state.store(not_attempted, std::memory_order_release);
}
