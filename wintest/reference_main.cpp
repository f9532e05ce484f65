// The Linux side of the Windows module's test: loads libsfplug.so, writes
// every provider × codec case from the fixed input into DIR/<case>.<ext> and
// decodes each into DIR/<case>.pcm. sfplug_wintest.exe reads these files
// through the DLL, and the files the DLL writes from the same input are
// compared byte for byte with the ones here.
//   sfplug_wintest_reference MODULE DIR
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

#include "module_cases.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sfplug_wintest_reference MODULE DIR\n");
    return 2;
  }
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  wintest::Module module;
  module.count = reinterpret_cast<GetProviderCountFunction>(dlsym(handle, "GetProviderCount"));
  module.provider = reinterpret_cast<GetProviderFunction>(dlsym(handle, "GetProvider"));
  if (module.count == nullptr || module.provider == nullptr) {
    std::fprintf(stderr, "%s lacks the exports\n", argv[1]);
    return 1;
  }
  std::string dir = argv[2];
  std::vector<std::int16_t> input = wintest::fixed_input();
  int failures = 0;
  std::vector<wintest::CodecCase> cases = wintest::codec_cases(module);
  for (const wintest::CodecCase& c : cases) {
    std::string path = dir + "/" + c.file_name();
    std::string error;
    std::vector<std::uint8_t> pcm;
    if (!wintest::write_case(module, c, path, input, error) ||
        !wintest::decode_file(module, c.providerIndex, path, pcm, error) ||
        !wintest::write_bytes(dir + "/" + c.name + ".pcm", pcm)) {
      std::fprintf(stderr, "%s: %s\n", c.name.c_str(), error.empty() ? "cannot save" : error.c_str());
      ++failures;
    }
  }
  std::printf("%zu cases written to %s\n", cases.size(), dir.c_str());
  return failures == 0 && !cases.empty() ? 0 : 1;
}
