#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "errors/alloc.h"
#include "plugin/module.h"
#include "plugin/registry.h"
#include "sfplug/stream_provider.h"

namespace {

const std::uint32_t registryIds[] = {0x11120000, 0x11130000, 0x1113000E, 0x11130004};

std::vector<std::uint32_t> provider_ids() {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < GetProviderCount(); ++i) {
    StreamProvider* provider = GetProvider(i);
    EXPECT_NE(provider, nullptr) << "null provider below the count at " << i;
    if (provider != nullptr) ids.push_back(provider->GetId());
  }
  return ids;
}

void expect_empty() {
  EXPECT_EQ(GetProviderCount(), 0u);
  for (std::uint32_t index : {0u, 1u, 3u, 4u, 0xFFFFFFFFu}) EXPECT_EQ(GetProvider(index), nullptr) << index;
}

// The whole life of the module in one test, since the registry is module-wide:
// loaded (no storage), attached, detached (storage kept), unloaded.
TEST(ModuleLifecycle, LoadAttachDetachUnload) {
  expect_empty();
  EXPECT_EQ(registry_capacity(), 0u);

  // The library's first initialisation happens here; make every allocation of
  // it fail. Attach must still register all four providers.
  int anchor = 0;
  mus_arm_allocation_failure(0);
  testing::internal::CaptureStderr();
  module_process_attach(&anchor);
  testing::internal::GetCapturedStderr();
  mus_disarm_allocation_failure();

  EXPECT_EQ(module_instance(), &anchor);
  ASSERT_EQ(GetProviderCount(), 4u);
  EXPECT_EQ(provider_ids(), std::vector<std::uint32_t>(std::begin(registryIds), std::end(registryIds)));
  EXPECT_EQ(GetProvider(4), nullptr);
  EXPECT_EQ(GetProvider(0xFFFFFFFF), nullptr);

  module_process_detach();
  expect_empty();
  EXPECT_GT(registry_capacity(), 0u);

  module_unload();
  expect_empty();
  EXPECT_EQ(registry_capacity(), 0u);
}

TEST(ModuleLifecycle, AttachAgainAfterDetachGivesTheSameRegistry) {
  int anchor = 0;
  for (int round = 0; round < 2; ++round) {
    module_process_attach(&anchor);
    EXPECT_EQ(provider_ids(), std::vector<std::uint32_t>(std::begin(registryIds), std::end(registryIds)));
    module_process_detach();
    expect_empty();
  }
  module_unload();
}

TEST(ModuleLifecycle, NamesFollowRegistryOrder) {
  int anchor = 0;
  module_process_attach(&anchor);
  const char* names[] = {"AIFF/AIFC", "Sun", "IRCAM", "NIST"};
  for (std::uint32_t i = 0; i < 4; ++i) {
    char name[16];
    ASSERT_EQ(GetProvider(i)->GetName(name, sizeof name), ResultOk);
    EXPECT_STREQ(name, names[i]);
  }
  module_process_detach();
  module_unload();
}

StreamProvider* cannot_allocate() { return nullptr; }

TEST(ModuleLifecycle, AProviderThatCannotBeAllocatedIsNotRegistered) {
  const ProviderMaker makers[] = {StandardProviderMakers[0], cannot_allocate, StandardProviderMakers[2],
                                  cannot_allocate, StandardProviderMakers[3]};
  int anchor = 0;
  module_process_attach_using(&anchor, makers, 5);
  EXPECT_EQ(GetProviderCount(), 3u);
  EXPECT_EQ(provider_ids(), (std::vector<std::uint32_t>{0x11120000, 0x1113000E, 0x11130004}));
  EXPECT_EQ(GetProvider(3), nullptr);
  module_process_detach();
  expect_empty();
  module_unload();
}

TEST(ModuleLifecycle, RegistryGrowsPastItsFirstStorage) {
  std::vector<ProviderMaker> makers(9, StandardProviderMakers[1]);
  int anchor = 0;
  module_process_attach_using(&anchor, makers.data(), makers.size());
  EXPECT_EQ(GetProviderCount(), 9u);
  EXPECT_EQ(provider_ids(), std::vector<std::uint32_t>(9, 0x11130000));
  module_process_detach();
  module_unload();
}

}  // namespace
