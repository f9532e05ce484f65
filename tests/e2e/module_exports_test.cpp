// The built module as a host sees it: loaded with dlopen, reached only
// through its two exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sfplug/stream_provider.h"
#include "support/bytes.h"
#include "support/loaded_module.h"

namespace {

using fixture::LoadedModule;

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
  ASSERT_TRUE(module.loaded()) << dlerror();
  ASSERT_EQ(module.count(), 4u);
  struct Expected {
    std::uint32_t id;
    const char* name;
    int formats;
  } expected[] = {{0x11120000, "AIFF/AIFC", 196},
                  {0x11130000, "Sun", 168},
                  {0x1113000E, "IRCAM", 70},
                  {0x11130004, "NIST", 112}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    StreamProvider* provider = module.provider(i);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->GetId(), expected[i].id);
    char name[16];
    ASSERT_EQ(provider->GetName(name, sizeof name), ResultOk);
    EXPECT_STREQ(name, expected[i].name);
    int calls = 0;
    EXPECT_EQ(provider->EnumerateFormats(nullptr, count_calls, reinterpret_cast<CallbackUser>(&calls)),
              ResultOk);
    EXPECT_EQ(calls, expected[i].formats);
  }
  EXPECT_EQ(module.provider(4), nullptr);
  EXPECT_EQ(module.provider(0xFFFFFFFF), nullptr);
}

}  // namespace
