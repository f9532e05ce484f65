/*
 * Checks which format blocks each provider passes to an enumeration callback. A test makes a
 * provider by index or builds one directly, passes the address of a Collected as the user value,
 * and lets collect copy each block there; the assertions then run on the copies once
 * EnumerateFormats has returned. Without a filter the blocks form a product of codec, channel
 * count and rate, so a block's position fixes its contents. With a filter there is one block per
 * codec, carrying the filter itself. The last tests cover refused arguments, the user value and
 * codec counts of zero or less.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "provider_fixtures.h"
#include "providers/codec_tables.h"

namespace {

using provider_test::collect;
using provider_test::Collected;
using provider_test::make_provider;
using provider_test::pcm;
using provider_test::user_of;

struct Expected {
  std::uint32_t rate;
  std::uint16_t channels;
  std::int32_t dataFormat;
};

struct EnumerationCase {
  int provider;
  std::uint32_t providerId;
  std::size_t calls;
  std::vector<std::int32_t> codecs;  // in the order offered
  Expected first;
  Expected last;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. A failing case then prints its provider index instead of raw bytes.
void PrintTo(const EnumerationCase& c, std::ostream* out) { *out << "provider " << c.provider; }

class UnfilteredEnumeration : public testing::TestWithParam<EnumerationCase> {};

// Uses EXPECT throughout, so one wrong field does not hide the others. The format tag is 1
// whichever codec the record names; the codec shows only in dataFormat.
void expect_block(const FormatBlock& block, std::uint32_t providerId, const Expected& expected) {
  const WAVEFORMATEX& format = block.record.waveFormat;
  EXPECT_EQ(block.record.providerId, providerId);
  EXPECT_EQ(format.wFormatTag, 1);
  EXPECT_EQ(format.nSamplesPerSec, expected.rate);
  EXPECT_EQ(format.nChannels, expected.channels);
  EXPECT_EQ(block.record.dataFormat, expected.dataFormat);
}

TEST_P(UnfilteredEnumeration, OffersCodecsTimesChannelsTimesRates) {
  const EnumerationCase& c = GetParam();
  auto provider = make_provider(c.provider);
  Collected collected;
  ASSERT_EQ(provider->EnumerateFormats(nullptr, provider_test::collect, user_of(collected)), ResultOk);
  ASSERT_EQ(collected.blocks.size(), c.calls);
  // 14 is 2 channel counts times 7 rates, so 14 codecs give 196 calls. This has to stop the test
  // on a mismatch, because the loop below indexes c.codecs by i / 14.
  ASSERT_EQ(c.codecs.size() * 14, c.calls);
  expect_block(collected.blocks.front(), c.providerId, c.first);
  expect_block(collected.blocks.back(), c.providerId, c.last);
  for (std::size_t i = 0; i < collected.blocks.size(); ++i) {
    const FormatBlock& block = collected.blocks[i];
    // Codec outermost, then channels 1 and 2, then the rates ascending.
    EXPECT_EQ(block.record.dataFormat, c.codecs[i / 14]) << i;
    // Block 23, for example, has codec 23 / 14 = 1, rate index 23 % 7 = 2 and (23 / 7) % 2 + 1 = 2
    // channels.
    EXPECT_EQ(block.record.waveFormat.nSamplesPerSec, StandardRates[i % 7]);
    EXPECT_EQ(block.record.waveFormat.nChannels, (i / 7) % 2 + 1);
    // The width fields stay 0 and cbSize is 18, so an enumerated format cannot be passed back as a
    // filter: a cbSize other than 0 is refused.
    EXPECT_EQ(block.record.waveFormat.cbSize, 18);
    EXPECT_EQ(block.record.waveFormat.nAvgBytesPerSec, 0u);
    EXPECT_EQ(block.record.waveFormat.nBlockAlign, 0);
    EXPECT_EQ(block.record.waveFormat.wBitsPerSample, 0);
    EXPECT_EQ(block.record.padding[0] | block.record.padding[1], 0);
    EXPECT_TRUE(std::all_of(std::begin(block.reserved), std::end(block.reserved),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// The codec lists are literals, so a reordered or shortened table in the provider fails here.
// First and last are the corners of the product: the first codec at 8000 Hz mono and the last at
// 48000 Hz stereo.
INSTANTIATE_TEST_SUITE_P(
    Providers, UnfilteredEnumeration,
    testing::Values(
        EnumerationCase{
            0, 0x11120000, 196, {3, 7, 2, 6, 1, 10, 14, 16, 8, 16, 5, 11, 4, 9}, {8000, 1, 3}, {48000, 2, 9}},
        EnumerationCase{
            1, 0x11130000, 168, {2, 6, 1, 5, 8, 4, 9, 11, 12, 17, 18, 13}, {8000, 1, 2}, {48000, 2, 13}},
        EnumerationCase{2, 0x1113000E, 70, {2, 6, 1, 5, 4}, {8000, 1, 2}, {48000, 2, 4}},
        EnumerationCase{3, 0x11130004, 112, {3, 2, 1, 10, 8, 16, 5, 11}, {8000, 1, 3}, {48000, 2, 11}}));

TEST(UnfilteredEnumeration, AiffOffersLittleEndian24BitTwice) {
  AiffAifcProvider provider;
  Collected collected;
  ASSERT_EQ(provider.EnumerateFormats(nullptr, collect, user_of(collected)), ResultOk);
  ASSERT_EQ(collected.blocks.size(), 196u);
  // Block 7 follows the seven mono rates of the first codec, so it is the same codec at the lowest
  // rate in stereo.
  expect_block(collected.blocks[7], 0x11120000, {8000, 2, 3});
  auto l24 = std::count_if(collected.blocks.begin(), collected.blocks.end(),
                           [](const FormatBlock& b) { return b.record.dataFormat == mus_l24int; });
  // The codec stands twice in the table and each entry yields 14 blocks. Removing the duplicate
  // would change both this count and the total of 196.
  EXPECT_EQ(l24, 28);
  EXPECT_EQ(std::count_if(collected.blocks.begin(), collected.blocks.end(),
                          [](const FormatBlock& b) { return b.record.dataFormat == mus_ulshort; }),
            0);
}

struct FilterCase {
  int provider;
  std::size_t calls;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << "provider " << c.provider; }

class FilteredEnumeration : public testing::TestWithParam<FilterCase> {};

// The filter takes the place of the channel and rate product. Its width fields must survive too:
// block align 4 and 176400 bytes per second here, where an unfiltered block has zeros.
TEST_P(FilteredEnumeration, OneCallPerCodecWithTheFilterVerbatim) {
  auto provider = make_provider(GetParam().provider);
  const WAVEFORMATEX filter = pcm(2, 44100);
  Collected collected;
  ASSERT_EQ(provider->EnumerateFormats(&filter, collect, user_of(collected)), ResultOk);
  ASSERT_EQ(collected.blocks.size(), GetParam().calls);
  for (const FormatBlock& block : collected.blocks) {
    EXPECT_EQ(block.record.providerId, provider->GetId());
    EXPECT_EQ(std::memcmp(&block.record.waveFormat, &filter, sizeof filter), 0);
  }
}

// These are the codec counts of the unfiltered cases, for example 168 / 14 = 12 for provider 1.
INSTANTIATE_TEST_SUITE_P(Providers, FilteredEnumeration,
                         testing::Values(FilterCase{0, 14}, FilterCase{1, 12}, FilterCase{2, 5},
                                         FilterCase{3, 8}));

TEST(FilteredEnumeration, FilterWidthAndRateAreNotExamined) {
  AiffAifcProvider provider;
  // Seven channels, 3 Hz and 12 bits are accepted because the tag is 1 and cbSize is 0; no other
  // field decides.
  const WAVEFORMATEX odd = pcm(7, 3, 12);
  Collected collected;
  ASSERT_EQ(provider.EnumerateFormats(&odd, collect, user_of(collected)), ResultOk);
  ASSERT_EQ(collected.blocks.size(), 14u);
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(collected.blocks[i].record.dataFormat, AiffCodecs[i]);
}

// One format fails on cbSize 22 and the other on tag 3. A null callback is refused with a valid
// filter as well as with none.
TEST(EnumerationRefusal, NotPlainPcmOrNoCallbackMakesNoCall) {
  const WAVEFORMATEX extended = pcm(2, 44100, 16, 22);
  const WAVEFORMATEX floating = pcm(2, 44100, 32, 0, 3);
  const WAVEFORMATEX plain = pcm(2, 44100);
  for (int index = 0; index < 4; ++index) {
    auto provider = make_provider(index);
    Collected collected;
    EXPECT_EQ(provider->EnumerateFormats(&extended, collect, user_of(collected)), ResultInvalidArgument);
    EXPECT_EQ(provider->EnumerateFormats(&floating, collect, user_of(collected)), ResultInvalidArgument);
    EXPECT_EQ(provider->EnumerateFormats(&plain, nullptr, 0), ResultInvalidArgument);
    EXPECT_EQ(provider->EnumerateFormats(nullptr, nullptr, 0), ResultInvalidArgument);
    EXPECT_TRUE(collected.blocks.empty());
  }
}

TEST(EnumerationUser, ValueReachesTheCallbackUnchanged) {
  // Static storage lets the lambda reach this without a capture, which it needs in order to
  // convert to a plain function pointer.
  static CallbackUser seen = 0;
  auto remember = [](CallbackUser user, const FormatBlock*) -> std::int32_t {
    seen = user;
    return 0;
  };
  auto provider = make_provider(2);
  ASSERT_EQ(provider->EnumerateFormats(nullptr, remember, 0xFEEDBEEF), ResultOk);
  EXPECT_EQ(seen, CallbackUser{0xFEEDBEEF});
}

TEST(EmptyCodecTable, EnumeratesNothingAfterTheArgumentTests) {
  HeaderTypeProvider empty(SunCodecs, 0, 0, "au", "Sun");
  // A negative count has to behave like zero, although the table pointer is valid.
  HeaderTypeProvider negative(SunCodecs, -3, 0, "au", "Sun");
  const WAVEFORMATEX plain = pcm(1, 8000);
  const WAVEFORMATEX extended = pcm(1, 8000, 16, 18);
  for (HeaderTypeProvider* provider : {&empty, &negative}) {
    Collected collected;
    EXPECT_EQ(provider->EnumerateFormats(nullptr, collect, user_of(collected)), ResultOk);
    EXPECT_EQ(provider->EnumerateFormats(&plain, collect, user_of(collected)), ResultOk);
    EXPECT_TRUE(collected.blocks.empty());
    // An empty table does not turn bad arguments into ResultOk.
    EXPECT_EQ(provider->EnumerateFormats(&extended, collect, user_of(collected)), ResultInvalidArgument);
    EXPECT_EQ(provider->EnumerateFormats(nullptr, nullptr, 0), ResultInvalidArgument);
  }
}

}  // namespace
