// Replays the writer-stream fuzz scenario on a fixed set of inputs: a few
// hand-made ones that reach each action, then a seeded stream of random ones.
// Every writer keeps its promises (a finished file holds exactly its header
// and data); the sanitizer build catches the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "../../fuzz/write_stream_scenario.h"
#include "support/bytes.h"

namespace {

// provider, tag, channels, rate (word + factor), bits, block, codec, record
// channels, then actions: write 8 bytes, reopen, write 4, close, write.
std::vector<std::uint8_t> seed(std::uint8_t provider, std::uint8_t codec) {
  return {provider, 1, 2, 0x40, 0x1F, 1, 0, 1, codec, 1,     // stereo 16-bit at 8000 Hz
          0,        8, 0, 1,    2,    3, 4, 5, 6,     7, 8,  // write 8 bytes
          210,                                               // reopen
          0,        4, 0, 9,    9,    9, 9,                  // write 4 bytes
          240,                                               // close
          0,        2, 0, 1,    1};                          // write on a closed writer
}

TEST(WriterReplay, HandMadeScenariosKeepTheirPromises) {
  fixture::TempDir dir;
  std::string path = dir.file("scenario");
  for (std::uint8_t provider = 0; provider < 4; ++provider) {
    for (std::uint8_t codec = 0; codec <= 20; ++codec) {
      std::vector<std::uint8_t> input = seed(provider, codec);
      EXPECT_TRUE(write_scenario::run(input.data(), input.size(), path))
          << "provider " << int{provider} << ", codec " << int{codec};
    }
  }
}

TEST(WriterReplay, SeededRandomScenariosKeepTheirPromises) {
  fixture::TempDir dir;
  std::string path = dir.file("scenario");
  std::mt19937 random(20261222);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> input(random() % 3000);
    for (std::uint8_t& byte : input) byte = static_cast<std::uint8_t>(random());
    EXPECT_TRUE(write_scenario::run(input.data(), input.size(), path)) << "round " << round;
  }
}

}  // namespace
