#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/io.h"
#include "support/bytes.h"

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

TEST(G711, DecodingTablesHoldTheKnownExpansions) {
  EXPECT_EQ(mulaw_decode_table[0x00], -32124);
  EXPECT_EQ(mulaw_decode_table[0x7F], 0);
  EXPECT_EQ(mulaw_decode_table[0x80], 32124);
  EXPECT_EQ(mulaw_decode_table[0xFF], 0);
  EXPECT_EQ(mulaw_decode_table[0xFE], 8);
  EXPECT_EQ(mulaw_decode_table[0xF2], 104);  // the code that 100 encodes to
  EXPECT_EQ(alaw_decode_table[0x00], -5504);
  EXPECT_EQ(alaw_decode_table[0x55], -8);
  EXPECT_EQ(alaw_decode_table[0xD5], 8);
  EXPECT_EQ(alaw_decode_table[0xAA], 32256);
  EXPECT_EQ(alaw_decode_table[0x2A], -32256);
  // Each code and its sign twin are mirror images.
  for (int code = 0; code < 128; ++code) {
    EXPECT_EQ(mulaw_decode_table[code], -mulaw_decode_table[code | 0x80]) << code;
    EXPECT_EQ(alaw_decode_table[code], -alaw_decode_table[code | 0x80]) << code;
  }
}

// The encoders as the recommendation words them: search the segment table,
// then take four bits of the biased magnitude.
constexpr int segment_end[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};
int search_segment(long long value) {
  for (int i = 0; i < 8; ++i)
    if (value <= segment_end[i]) return i;
  return 8;
}
int reference_mulaw(long long v) {
  int mask = v < 0 ? 0x7F : 0xFF;
  v = v < 0 ? 132 - v : v + 132;
  int seg = search_segment(v);
  if (seg == 8) return 0x7F ^ mask;
  return ((seg << 4) | static_cast<int>((v >> (seg + 3)) & 0x0F)) ^ mask;
}
int reference_alaw(long long v) {
  int mask = v >= 0 ? 0xD5 : 0x55;
  if (v < 0) v = -v - 8;
  int seg = search_segment(v);
  if (seg == 8) return 0x7F ^ mask;
  long long quantised = seg < 2 ? (v >> 4) & 0x0F : (v >> (seg + 3)) & 0x0F;
  return ((seg << 4) | static_cast<int>(quantised)) ^ mask;
}

// Every 16-bit value, the segment edges beyond it (where the writer's wider
// internal samples land) and the extremes of int.
TEST(G711, EncodersMatchTheSegmentSearchEverywhere) {
  std::vector<long long> values;
  for (long long v = -32768; v <= 32767; ++v) values.push_back(v);
  for (long long v : {32768LL, 32635LL, 32636LL, 32899LL, 32900LL, -32769LL, -32900LL, -32901LL, 1LL << 23,
                      -(1LL << 23), 2147483647LL, -2147483648LL})
    values.push_back(v);
  for (long long v : values) {
    ASSERT_EQ(encode_mulaw(static_cast<int>(v)), reference_mulaw(v)) << v;
    ASSERT_EQ(encode_alaw(static_cast<int>(v)), reference_alaw(v)) << v;
  }
}

#ifdef SFPLUG_HAVE_SNDFILE
// libsndfile decodes headerless G.711 to 16-bit with its own tables: an
// independent account of the same recommendation.
std::vector<short> peer_decode(const std::string& path, int subformat) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_RAW | subformat;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<short> samples(256, 0);
  if (file == nullptr) return {};
  sf_count_t got = sf_read_short(file, samples.data(), 256);
  sf_close(file);
  samples.resize(static_cast<std::size_t>(got));
  return samples;
}

TEST(G711, DecodingTablesAgreeWithLibsndfile) {
  fixture::TempDir dir;
  fixture::Bytes codes;
  for (int code = 0; code < 256; ++code) codes.u8(code);
  std::string path = dir.write("codes.raw", codes);
  std::vector<short> mulaw = peer_decode(path, SF_FORMAT_ULAW);
  std::vector<short> alaw = peer_decode(path, SF_FORMAT_ALAW);
  ASSERT_EQ(mulaw.size(), 256u);
  ASSERT_EQ(alaw.size(), 256u);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(mulaw_decode_table[code], mulaw[code]) << "mu-law " << code;
    EXPECT_EQ(alaw_decode_table[code], alaw[code]) << "A-law " << code;
  }
}
#endif

}  // namespace
