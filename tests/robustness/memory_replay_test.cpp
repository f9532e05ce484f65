// Replays the scenario of fuzz_read_under_memory_failure under CTest: files
// of every provider written by the module in two codecs, with allocation N
// failing for N = 0 to 24, then a seeded stream of mutations of them. Every run must keep the scenario's
// promises; the sanitizer build catches crashes and leaks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../../fuzz/read_memory_scenario.h"
#include "robustness/robustness_support.h"

namespace {

using robustness::ProviderKind;

std::vector<std::vector<std::uint8_t>> seed_files(const fixture::TempDir& dir) {
  std::vector<std::vector<std::uint8_t>> seeds;
  std::vector<std::int16_t> signal = robustness::test_signal(40);
  for (const ProviderKind& kind : robustness::provider_kinds) {
    auto provider = robustness::make_provider(kind);
    for (std::int32_t codec : {mus_bshort, mus_mulaw}) {
      std::string path = dir.file(std::string("seed.") + kind.extension);
      EXPECT_TRUE(fixture::write_through(*provider, fixture::format_record(kind.providerId, 2, 8000, codec),
                                         signal, path));
      seeds.push_back(fixture::read_file(path));
    }
  }
  return seeds;
}

class MemoryReplay : public robustness::InitialisedLibrary {};

TEST_F(MemoryReplay, SeedsAtEveryAllocationThenMutations) {
  fixture::TempDir dir;
  std::vector<std::vector<std::uint8_t>> seeds = seed_files(dir);
  std::string path = dir.file("input");
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    fixture::write_file(path, seeds[k]);
    for (int countdown = 0; countdown <= 24; ++countdown) {
      ASSERT_TRUE(read_memory_scenario::run(path, static_cast<std::int64_t>(seeds[k].size()), countdown))
          << "seed " << k << ", allocation " << countdown;
    }
  }
  // Bytes overwritten, cut off or repeated, as a fuzzer would, from a fixed seed.
  std::mt19937 random(20261222);
  for (int round = 0; round < 1500; ++round) {
    std::vector<std::uint8_t> bytes = seeds[random() % seeds.size()];
    for (int edits = 1 + static_cast<int>(random() % 4); edits > 0 && !bytes.empty(); --edits) {
      std::size_t at = random() % bytes.size();
      switch (random() % 3) {
        case 0:
          bytes[at] = static_cast<std::uint8_t>(random());
          break;
        case 1:
          bytes.resize(at);
          break;
        default:
          bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), 4, 0xFF);
          break;
      }
    }
    fixture::write_file(path, bytes);
    int countdown = static_cast<int>(random() % 12);
    ASSERT_TRUE(read_memory_scenario::run(path, static_cast<std::int64_t>(bytes.size()), countdown))
        << "round " << round << ", allocation " << countdown;
  }
}

}  // namespace
