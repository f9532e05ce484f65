// The built module as a host sees it: loaded with dlopen, reached only
// through its two exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "providers/stream_provider.h"
#include "support/bytes.h"

namespace {

using CountFunction = std::uint32_t (*)();
using ProviderFunction = StreamProvider* (*)(std::uint32_t);

class LoadedModule {
 public:
  // Kept mapped after dlclose, as sfhost does: the library's tables live as
  // long as the process.
  LoadedModule() : handle_(dlopen(SFPLUG_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (handle_ == nullptr) return;
    count_ = reinterpret_cast<CountFunction>(dlsym(handle_, "GetProviderCount"));
    provider_ = reinterpret_cast<ProviderFunction>(dlsym(handle_, "GetProvider"));
  }
  ~LoadedModule() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  void* handle() const { return handle_; }
  bool ready() const { return count_ != nullptr && provider_ != nullptr; }
  std::uint32_t count() const { return count_(); }
  StreamProvider* provider(std::uint32_t index) const { return provider_(index); }

 private:
  void* handle_;
  CountFunction count_ = nullptr;
  ProviderFunction provider_ = nullptr;
};

std::int32_t count_calls(CallbackUser user, const FormatBlock*) {
  ++*reinterpret_cast<int*>(user);
  return 0;
}

TEST(ModuleExports, OnlyTheTwoExportsAreDefined) {
  std::string output = fixture::capture_command("nm -D --defined-only " SFPLUG_MODULE_PATH);
  std::istringstream lines(output);
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string address, kind, name;
    fields >> address >> kind >> name;
    if (!name.empty()) names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"GetProvider", "GetProviderCount"})) << output;
}

TEST(ModuleExports, InternalNamesAreNotFound) {
  LoadedModule module;
  ASSERT_NE(module.handle(), nullptr) << dlerror();
  EXPECT_EQ(dlsym(module.handle(), "module_process_attach"), nullptr);
  EXPECT_EQ(dlsym(module.handle(), "_Z21module_process_attachPv"), nullptr);
  EXPECT_EQ(dlsym(module.handle(), "mus_report_error"), nullptr);
}

TEST(ModuleExports, RegistryWalkedThroughTheExports) {
  LoadedModule module;
  ASSERT_TRUE(module.ready()) << dlerror();
  ASSERT_EQ(module.count(), 4u);
  struct Expected {
    std::uint32_t id;
    const char* name;
    int formats;
  } expected[] = {{0x11120000, "AIFF/AIFC", 196}, {0x11130000, "Sun", 168}, {0x1113000E, "IRCAM", 70},
                  {0x11130004, "NIST", 112}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    StreamProvider* provider = module.provider(i);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetId(), expected[i].id);
    char name[16];
    ASSERT_EQ(provider->GetName(name, sizeof name), ResultOk);
    EXPECT_STREQ(name, expected[i].name);
    int calls = 0;
    EXPECT_EQ(provider->EnumerateFormats(nullptr, count_calls, reinterpret_cast<CallbackUser>(&calls)), ResultOk);
    EXPECT_EQ(calls, expected[i].formats);
  }
  EXPECT_EQ(module.provider(4), nullptr);
  EXPECT_EQ(module.provider(0xFFFFFFFF), nullptr);
}

}  // namespace
