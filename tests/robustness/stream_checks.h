// Checks shared by the allocation sweeps over streams: one Read that either
// delivers the next expected samples or fails with nothing delivered and the
// position kept, and the stereo record the sweeps write with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace robustness {

// Long enough for several reads of read_block_bytes.
inline constexpr int signal_frames = 3000;
inline constexpr std::uint32_t read_block_bytes = 4000;

inline std::vector<std::int16_t> samples_of(const std::vector<std::uint8_t>& bytes, std::uint32_t count) {
  std::vector<std::int16_t> samples;
  for (std::uint32_t i = 0; i + 1 < count; i += 2) {
    samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8))));
  }
  return samples;
}

// One Read: success with the next samples of `expected` from `offset` on,
// or ResultFailed with nothing delivered and the position where it was.
// Answers the samples delivered, or -1 on a failure.
inline int checked_read(ReaderStream& reader, const std::vector<std::int16_t>& expected, std::size_t offset) {
  std::vector<std::uint8_t> block(read_block_bytes);
  double before = -1.0;
  EXPECT_EQ(reader.GetPosition(&before), ResultOk);
  std::uint32_t got = 12345;
  ResultCode result = reader.Read(block.data(), read_block_bytes, &got);
  if (result != ResultOk) {
    EXPECT_EQ(result, ResultFailed);
    EXPECT_EQ(got, 0u);
    double after = -1.0;
    EXPECT_EQ(reader.GetPosition(&after), ResultOk);
    EXPECT_EQ(after, before);
    return -1;
  }
  std::vector<std::int16_t> delivered = samples_of(block, got);
  EXPECT_LE(offset + delivered.size(), expected.size());
  std::size_t comparable = std::min(delivered.size(), expected.size() - std::min(offset, expected.size()));
  EXPECT_TRUE(std::equal(delivered.begin(), delivered.begin() + static_cast<std::ptrdiff_t>(comparable),
                         expected.begin() + static_cast<std::ptrdiff_t>(offset)))
      << "samples from " << offset;
  return static_cast<int>(delivered.size());
}

inline FormatRecord stereo_record(const ProviderKind& kind, std::int32_t dataFormat) {
  return fixture::format_record(kind.providerId, 2, 8000, dataFormat);
}

}  // namespace robustness
