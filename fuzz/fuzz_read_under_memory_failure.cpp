// Fuzz target: reading a stream while memory runs out. The first two bytes
// of the input pick which allocation fails (that one and all after it, up to
// the 64th); the rest is the file. The scenario and its promises are in
// read_memory_scenario.h, replayed under CTest by tests/robustness.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "read_memory_scenario.h"

namespace {

const std::string& input_path() {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz-read-memory-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

bool write_input(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(input_path().c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool quiet = [] {
    mus_set_message_stream(std::fopen("/dev/null", "w"));
    return true;
  }();
  (void)quiet;
  if (size < 2) return 0;
  int countdown = (data[0] | (data[1] << 8)) % 64;
  if (!write_input(data + 2, size - 2)) return 0;
  if (!read_memory_scenario::run(input_path(), static_cast<std::int64_t>(size - 2), countdown)) __builtin_trap();
  return 0;
}
