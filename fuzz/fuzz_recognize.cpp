// Header recognition on arbitrary bytes: each input becomes a file, read
// through read_header_from_path as the sound-file table would. Any crash,
// hang, leak or sanitizer report is a finding; -1 answers are expected.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "headers/headers.h"

namespace {

int ignore_report(int, const char*) { return 0; }

// One scratch file for the whole run, rewritten for every input.
struct Scratch {
  std::string path;
  int descriptor = -1;
  Scratch() {
    const char* directory = std::getenv("TMPDIR");
    path = std::string(directory != nullptr ? directory : "/tmp") + "/sfplug-fuzz-recognize-XXXXXX";
    descriptor = mkstemp(path.data());
    mus_allocate_error_buffer();
    initialize_header_state();
    mus_set_error_handler(ignore_report);
    mus_set_message_stream(std::fopen("/dev/null", "w"));
  }
  ~Scratch() {
    if (descriptor >= 0) close(descriptor);
    unlink(path.c_str());
  }
};

bool replace_contents(int descriptor, const std::uint8_t* data, std::size_t size) {
  if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) return false;
  while (size > 0) {
    ssize_t wrote = write(descriptor, data, size);
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// The main readers keep sample counts within 0 .. INT32_MAX.
bool counts_never_negative(int header_type) {
  for (int type : {mus_aiff, mus_aifc, mus_omf, mus_next, mus_bicsf, mus_ircam, mus_nist, mus_raw})
    if (header_type == type) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (scratch.descriptor < 0 || !replace_contents(scratch.descriptor, data, size)) return 0;
  int result = read_header_from_path(scratch.path.c_str());
  if (result != 0 && result != -1) std::abort();
  if (result == 0 && mus_header_samples() < 0 && counts_never_negative(mus_header_type())) std::abort();
  return 0;
}
