// Fuzz target: a writer stream driven by random input (see
// write_stream_scenario.h). A broken promise of the writer is a crash here;
// the sanitizers catch the rest.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "write_stream_scenario.h"

namespace {
const std::string& scratch_file() {
  static const std::string path = [] {
    std::string pattern = fuzz_support::scratch_folder() + "/sfplug-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return (made != nullptr ? std::string(made) : fuzz_support::scratch_folder()) + "/written";
  }();
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!write_scenario::run(data, size, scratch_file())) __builtin_trap();
  return 0;
}
