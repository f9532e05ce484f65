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
int searched_mulaw(long long v) {
  int mask = v < 0 ? 0x7F : 0xFF;
  v = v < 0 ? 132 - v : v + 132;
  int seg = search_segment(v);
  if (seg == 8) return 0x7F ^ mask;
  return ((seg << 4) | static_cast<int>((v >> (seg + 3)) & 0x0F)) ^ mask;
}
int searched_alaw(long long v) {
  int mask = v >= 0 ? 0xD5 : 0x55;
  if (v < 0) v = -v;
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
    ASSERT_EQ(encode_mulaw(static_cast<int>(v)), searched_mulaw(v)) << v;
    ASSERT_EQ(encode_alaw(static_cast<int>(v)), searched_alaw(v)) << v;
  }
}

// ---- The encoders against an account of G.711 of this test's own -------------
// Both laws code a sign and a magnitude: the magnitude falls in one of eight
// segments of sixteen equal intervals, and the code is the sign, the segment
// and the interval. A 16-bit value's magnitude is its absolute value (the most
// negative value counts as the largest positive one) in the law's own units:
// 12 bits for A-law, 14 bits less a bias of 33 for mu-law.
struct Segment {
  int start;  // first magnitude of the segment, in the law's units
  int step;   // width of each of its sixteen intervals
};

// Table 1/G.711: segment 0 and 1 in steps of 2, then each twice as wide.
constexpr Segment alaw_segments[8] = {{0, 2},    {32, 2},   {64, 4},    {128, 8},
                                      {256, 16}, {512, 32}, {1024, 64}, {2048, 128}};
// Table 2/G.711: segment s starts at 2^(s+5) - 33 in steps of 2^(s+1); the
// first interval of segment 0 holds the magnitude 0 alone.
constexpr Segment mulaw_segments[8] = {{-1, 2},   {31, 4},   {95, 8},     {223, 16},
                                       {479, 32}, {991, 64}, {2015, 128}, {4063, 256}};

// Sign bit, segment and interval of `magnitude`; the top interval past the table.
int segment_and_interval(const Segment (&segments)[8], int magnitude) {
  for (int s = 7; s >= 0; --s) {
    if (magnitude < segments[s].start) continue;
    int interval = (magnitude - segments[s].start) / segments[s].step;
    return (s << 4) | (interval > 15 ? 15 : interval);
  }
  return 0;
}

int magnitude_of(int value) { return value < 0 ? (value == -32768 ? 32767 : -value) : value; }

// A-law: a set sign bit is positive, and the even bits are inverted on the line.
int reference_alaw(int value) {
  int code = segment_and_interval(alaw_segments, magnitude_of(value) >> 3);
  return (value >= 0 ? 0x80 | code : code) ^ 0x55;
}

// Mu-law: a set sign bit is negative, and every bit is inverted on the line.
int reference_mulaw(int value) {
  int code = segment_and_interval(mulaw_segments, magnitude_of(value) >> 2);
  return ~(value < 0 ? 0x80 | code : code) & 0xFF;
}

TEST(G711, EncodersAgreeWithTheRecommendationForEvery16BitValue) {
  int alaw_mismatches = 0;
  int mulaw_mismatches = 0;
  for (int value = -32768; value <= 32767; ++value) {
    if (encode_alaw(value) != reference_alaw(value) && ++alaw_mismatches <= 5)
      ADD_FAILURE() << "A-law of " << value << ": " << int{encode_alaw(value)} << ", not "
                    << reference_alaw(value);
    if (encode_mulaw(value) != reference_mulaw(value) && ++mulaw_mismatches <= 5)
      ADD_FAILURE() << "mu-law of " << value << ": " << int{encode_mulaw(value)} << ", not "
                    << reference_mulaw(value);
  }
  EXPECT_EQ(alaw_mismatches, 0);
  EXPECT_EQ(mulaw_mismatches, 0);
}

TEST(G711, ReferenceKnowsTheRecommendationsExamples) {
  // The account above, checked where the answer is known: the segment ends,
  // and the codes whose decoded values are in the tables.
  EXPECT_EQ(reference_alaw(0), 0xD5);
  EXPECT_EQ(reference_alaw(-1), 0x55);
  EXPECT_EQ(reference_alaw(32767), 0xAA);
  EXPECT_EQ(reference_alaw(-32768), 0x2A);
  EXPECT_EQ(reference_mulaw(0), 0xFF);
  EXPECT_EQ(reference_mulaw(-1), 0x7F);
  EXPECT_EQ(reference_mulaw(32767), 0x80);
  EXPECT_EQ(reference_mulaw(-32768), 0x00);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(reference_alaw(alaw_decode_table[code]), code) << code;
    EXPECT_EQ(reference_mulaw(mulaw_decode_table[code]), code == 0x7F ? 0xFF : code) << code;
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
// libsndfile's encoders code sign and magnitude the same way.
std::vector<std::uint8_t> peer_encode(const std::string& path, int subformat) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_RAW | subformat;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return {};
  std::vector<short> values;
  for (int value = -32768; value <= 32767; ++value) values.push_back(static_cast<short>(value));
  sf_write_short(file, values.data(), static_cast<sf_count_t>(values.size()));
  sf_close(file);
  return fixture::read_file(path);
}

TEST(G711, EncodersAgreeWithLibsndfileForEvery16BitValue) {
  fixture::TempDir dir;
  std::vector<std::uint8_t> alaw = peer_encode(dir.file("alaw.raw"), SF_FORMAT_ALAW);
  std::vector<std::uint8_t> mulaw = peer_encode(dir.file("mulaw.raw"), SF_FORMAT_ULAW);
  ASSERT_EQ(alaw.size(), 65536u);
  ASSERT_EQ(mulaw.size(), 65536u);
  int mismatches = 0;
  for (int value = -32768; value <= 32767; ++value) {
    std::size_t at = static_cast<std::size_t>(value + 32768);
    if ((encode_alaw(value) != alaw[at] || encode_mulaw(value) != mulaw[at]) && ++mismatches <= 5)
      ADD_FAILURE() << value << ": A-law " << int{encode_alaw(value)} << " / " << int{alaw[at]} << ", mu-law "
                    << int{encode_mulaw(value)} << " / " << int{mulaw[at]};
  }
  EXPECT_EQ(mismatches, 0);
}
#endif

}  // namespace
