// Shared pieces of the fault-injection tests: the four providers with the
// facts the sweeps need, a reference file written through each, checks that
// the module-wide tables are still sound after a failure, and a count of the
// process's open descriptors to catch leaks that ASan does not see.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "errors/alloc.h"
#include "headers/header_type.h"
#include "io/data_format.h"
#include "io/io.h"
#include "providers/aiff_aifc_provider.h"
#include "providers/codec_tables.h"
#include "providers/header_type_provider.h"
#include "providers/provider_fixtures.h"
#include "sound/sound.h"
#include "sound/sound_table.h"
#include "support/bytes.h"
#include "support/pcm.h"
#include "support/stream_files.h"

namespace robustness {

struct ProviderKind {
  const char* name;
  int registryIndex;  // order of the registry: AIFF/AIFC, Sun, IRCAM, NIST
  int headerType;     // of the files its writers make
  const char* extension;
  std::uint32_t providerId;
  const std::int32_t* codecs;  // the provider's codec list, in offered order
  int codecCount;
};

inline const ProviderKind provider_kinds[] = {
    {"AIFC", 0, mus_aifc, "aif", 0x11120000u, AiffCodecs, AiffCodecCount},
    {"Sun", 1, mus_next, "au", 0x11130000u + mus_next, SunCodecs, SunCodecCount},
    {"IRCAM", 2, mus_ircam, "irc", 0x11130000u + mus_ircam, IrcamCodecs, IrcamCodecCount},
    {"NIST", 3, mus_nist, "nist", 0x11130000u + mus_nist, NistCodecs, NistCodecCount},
};

inline std::unique_ptr<StreamProvider> make_provider(const ProviderKind& kind) {
  return provider_test::make_provider(kind.registryIndex);
}

// A short stereo signal that uses the whole 16-bit range, so that a swapped
// channel or a byte taken from the wrong place shows.
inline std::vector<std::int16_t> test_signal(int frames, int chans = 2) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(chans));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<int>((i * 7919u) % 65536u) - 32768);
  }
  return samples;
}

// Every test starts with the library initialised: an allocation failure
// injected into the one-time initialisation would otherwise disable the
// layer for the rest of the process, which is its documented behaviour but
// not what these sweeps look at.
class InitialisedLibrary : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(initialize_sound_layer(), 0); }
  void TearDown() override { mus_disarm_allocation_failure(); }
};

// The open descriptors of this process, counted from /proc/self/fd.
inline int open_descriptor_count() {
  DIR* directory = opendir("/proc/self/fd");
  if (directory == nullptr) return -1;
  int count = 0;
  while (readdir(directory) != nullptr) ++count;
  closedir(directory);
  return count;
}

// The sound-file table after a failure: no slot holds an entry without a
// name or in the wrong slot, and at most one entry holds `path`.
inline void expect_sound_table_sound(const std::string& path) {
  int holding = 0;
  for (int slot = 0; slot < sound_table_slot_count(); ++slot) {
    const SoundFileEntry* entry = sound_table_entry_at(slot);
    if (entry == nullptr) continue;
    EXPECT_NE(entry->name, nullptr) << "slot " << slot;
    EXPECT_EQ(entry->table_index, slot);
    if (entry->name != nullptr && path == entry->name) ++holding;
  }
  EXPECT_LE(holding, 1) << path;
}

// With no stream open, no descriptor is registered any more.
inline void expect_no_descriptor_registered() {
  for (int descriptor = 0; descriptor < mus_file_table_length(); ++descriptor) {
    EXPECT_EQ(mus_file_entry(descriptor), nullptr) << "descriptor " << descriptor << " still registered";
  }
}

// Runs `attempt` with allocation number n failing (and all after it), for
// n = 0, 1, 2, ... until an attempt succeeds with no allocation refused.
// `attempt` answers true when it succeeded; it checks by itself that a
// failure was clean and that a success delivered the right data (a refused
// allocation that the code works around must not change the outcome).
// `after` runs with the injector disarmed after every attempt that was
// refused an allocation: the module must keep working. Returns the number of
// attempts that were refused an allocation, or -1 when `limit` attempts
// never got through.
template <typename Attempt, typename After>
int sweep(Attempt attempt, After after, bool armAroundAttempt, int limit) {
  for (int n = 0; n < limit; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    if (armAroundAttempt) mus_arm_allocation_failure(n);
    bool succeeded = attempt(n);
    int refused = mus_allocations_refused();
    mus_disarm_allocation_failure();
    if (refused == 0) {
      EXPECT_TRUE(succeeded) << "failed with every allocation granted";
      return n;
    }
    after(n);
    if (::testing::Test::HasFatalFailure()) return -1;
  }
  ADD_FAILURE() << "no attempt got through in " << limit;
  return -1;
}

template <typename Attempt, typename After>
int sweep_allocations(Attempt attempt, After after, int limit = 400) {
  return sweep(attempt, after, true, limit);
}

// The same sweep for an attempt that arms the injector itself, with
// mus_arm_allocation_failure(n), around the one step it looks at.
template <typename Attempt, typename After>
int sweep_allocations_in_step(Attempt attempt, After after, int limit = 400) {
  return sweep(attempt, after, false, limit);
}

}  // namespace robustness
