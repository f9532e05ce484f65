// Fuzz target: reading a stream while memory runs out. The first two bytes
// of the input pick which allocation fails (that one and all after it, up to
// the 64th); the rest is the file. The scenario and its promises are in
// read_memory_scenario.h, replayed under CTest by tests/robustness.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "read_memory_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::InputFile input("fuzz-read-memory");
  fuzz_support::silence_messages();
  if (size < 2) return 0;
  int countdown = (data[0] | (data[1] << 8)) % 64;
  if (!input.write(data + 2, size - 2)) return 0;
  if (!read_memory_scenario::run(input.path(), static_cast<std::int64_t>(size - 2), countdown))
    __builtin_trap();
  return 0;
}
