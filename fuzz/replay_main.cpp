// Replays inputs through a fuzz target without libFuzzer: every argument is a
// file or a folder of files (names starting with '.' are skipped), each
// handed to LLVMFuzzerTestOneInput once, in name order. A broken promise
// crashes the program as it would the fuzzer; no input at all is a failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

bool replay(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: can't read %s\n", path.c_str());
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of its own, so that a read past the input is the sanitizers' to see.
  std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  static const std::uint8_t none = 0;
  LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    fs::path argument(argv[i]);
    std::error_code error;
    std::vector<fs::path> inputs;
    if (fs::is_directory(argument, error)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(argument, error))
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
          inputs.push_back(entry.path());
      std::sort(inputs.begin(), inputs.end());
    } else {
      inputs.push_back(argument);
    }
    if (error) {
      std::fprintf(stderr, "replay: can't list %s: %s\n", argv[i], error.message().c_str());
      return 1;
    }
    for (const fs::path& path : inputs) {
      if (!replay(path)) return 1;
      ++replayed;
    }
    std::printf("replay: %zu inputs from %s\n", inputs.size(), argv[i]);
  }
  if (replayed == 0) {
    std::fprintf(stderr, "replay: no input\n");
    return 1;
  }
  return 0;
}
