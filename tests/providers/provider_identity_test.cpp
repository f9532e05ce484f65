/*
 * Checks how each provider identifies itself and which arguments it refuses. Parameterized tests
 * compare identifier, name, extension and proposed record with a table of literals, while plain
 * tests loop over the provider indexes or build one provider directly. Many of them fill a buffer
 * or record with a known byte first, so that a write past the end, or a write during a refused
 * call, shows up afterwards. Others combine two bad arguments to fix which test comes first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "io/data_format.h"
#include "provider_fixtures.h"
#include "providers/auxiliary_object.h"

namespace {

using provider_test::make_provider;
using provider_test::pcm;
using provider_test::record;

struct Identity {
  int provider;
  std::uint32_t id;
  const char* name;
  const char* extension;
  const char* description;
};

void PrintTo(const Identity& c, std::ostream* out) { *out << c.name; }

class ProviderIdentity : public testing::TestWithParam<Identity> {};

// For the first provider the name has a slash and the description a backslash, so the two strings
// cannot be swapped or shared.
const Identity identities[] = {
    {0, 0x11120000, "AIFF/AIFC", "aif", "AIFF\\AIFC"},
    {1, 0x11130000, "Sun", "au", "Sun"},
    {2, 0x1113000E, "IRCAM", "irc", "IRCAM"},
    {3, 0x11130004, "NIST", "nist", "NIST"},
};

TEST_P(ProviderIdentity, IdNameAndExtension) {
  const Identity& c = GetParam();
  auto provider = make_provider(c.provider);
  EXPECT_EQ(provider->GetId(), c.id);
  char name[32];
  ASSERT_EQ(provider->GetName(name, sizeof name), ResultOk);
  EXPECT_STREQ(name, c.name);
  EXPECT_EQ(provider->GetExtensionCount(), 1u);

  ExtensionInfo info;
  // The fill makes bytes that the call leaves alone recognizable. The size has to be set after it,
  // because the fill overwrites that field as well.
  std::memset(&info, '#', sizeof info);
  info.size = 152;
  ASSERT_EQ(provider->GetExtensionInfo(0, &info), ResultOk);
  EXPECT_EQ(info.flags, 3u);
  EXPECT_STREQ(info.extension, c.extension);
  EXPECT_STREQ(info.description, c.description);
  // Bytes after each terminator are left as they were.
  EXPECT_EQ(info.extension[std::strlen(c.extension) + 1], '#');
  EXPECT_EQ(info.description[std::strlen(c.description) + 1], '#');
}

TEST_P(ProviderIdentity, MakeFormatRecordProposesMuLaw) {
  auto provider = make_provider(GetParam().provider);
  const WAVEFORMATEX format = pcm(2, 22050, 8);
  FormatRecord made;
  // The provider must set the identifier, format and codec but leave the two padding bytes alone,
  // which only a nonzero fill can show. A record from the enumeration differs here, as its padding
  // is zero.
  std::memset(&made, 0xAB, sizeof made);
  ASSERT_EQ(provider->MakeFormatRecord(&format, &made), ResultOk);
  EXPECT_EQ(made.providerId, GetParam().id);
  EXPECT_EQ(std::memcmp(&made.waveFormat, &format, sizeof format), 0);
  EXPECT_EQ(made.dataFormat, mus_mulaw);
  EXPECT_EQ(made.padding[0], 0xAB);
  EXPECT_EQ(made.padding[1], 0xAB);
}

INSTANTIATE_TEST_SUITE_P(Providers, ProviderIdentity, testing::ValuesIn(identities));

// The size counts the terminator. The nine characters of AIFF/AIFC fit in 10 bytes, size 9 drops
// the last letter, and size 1 leaves room for the terminator alone.
TEST(GetName, CutsToTheGivenSize) {
  AiffAifcProvider provider;
  struct {
    std::uint32_t size;
    const char* text;
  } cases[] = {{10, "AIFF/AIFC"}, {9, "AIFF/AIF"}, {4, "AIF"}, {1, ""}};
  for (const auto& c : cases) {
    char text[16];
    std::memset(text, '#', sizeof text);
    ASSERT_EQ(provider.GetName(text, c.size), ResultOk);
    EXPECT_STREQ(text, c.text);
    // This is the first byte beyond the stated size. The largest size is 10 and the buffer has 16
    // bytes, so the index stays inside it.
    EXPECT_EQ(text[c.size], '#') << "wrote past size " << c.size;
  }
}

TEST(GetName, NullBufferOrSizeZeroIsRefused) {
  for (int index = 0; index < 4; ++index) {
    auto provider = make_provider(index);
    char text[4] = "##";
    EXPECT_EQ(provider->GetName(nullptr, 16), ResultInvalidArgument);
    EXPECT_EQ(provider->GetName(text, 0), ResultInvalidArgument);
    // A refused call does not even write a terminator.
    EXPECT_STREQ(text, "##");
  }
}

// 152 is a minimum and not an exact match, as 4096 passes too. Index 1 is out of range because
// each provider has a single extension.
TEST(GetExtensionInfo, SizeIsTestedBeforeTheIndex) {
  struct {
    std::uint32_t size;
    std::uint32_t index;
    ResultCode expected;
  } cases[] = {{151, 0, ResultInvalidArgument},
               {151, 1, ResultInvalidArgument},
               {152, 1, ResultInvalidArgument},
               {0, 0, ResultInvalidArgument},
               {152, 0, ResultOk},
               {4096, 0, ResultOk}};
  for (int index = 0; index < 4; ++index) {
    auto provider = make_provider(index);
    for (const auto& c : cases) {
      // Starting from zero, flags still at 0 afterwards shows that a refused call did not fill it
      // in.
      ExtensionInfo info{};
      info.size = c.size;
      EXPECT_EQ(provider->GetExtensionInfo(c.index, &info), c.expected) << c.size << " " << c.index;
      EXPECT_EQ(info.flags, c.expected == ResultOk ? 3u : 0u);
    }
    EXPECT_EQ(provider->GetExtensionInfo(0, nullptr), ResultInvalidArgument);
  }
}

TEST(MakeFormatRecord, OnlyPlainPcmIsAccepted) {
  // Plain PCM means tag 1 with cbSize 0. Two of these fail on cbSize and one on tag 3, and the
  // comparison of whole records below proves that nothing was written.
  const WAVEFORMATEX refused[] = {pcm(2, 44100, 16, 2), pcm(2, 44100, 32, 0, 3), pcm(2, 44100, 16, 18)};
  for (int index = 0; index < 4; ++index) {
    auto provider = make_provider(index);
    for (const WAVEFORMATEX& format : refused) {
      FormatRecord untouched;
      std::memset(&untouched, 0x5A, sizeof untouched);
      FormatRecord before = untouched;
      EXPECT_EQ(provider->MakeFormatRecord(&format, &untouched), ResultInvalidArgument);
      EXPECT_EQ(std::memcmp(&before, &untouched, sizeof before), 0);
    }
  }
}

TEST(AuxiliaryObject, AiffProviderMakesOneWithItsFourSlots) {
  AiffAifcProvider provider;
  AuxiliaryObject* object = nullptr;
  ASSERT_EQ(provider.CreateAuxiliaryObject(&object), ResultOk);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Operation0(42), ResultOk);
  EXPECT_EQ(object->Operation2(42), ResultFailed);
  EXPECT_EQ(object->Operation3(42), ResultFailed);
  // Release ends the object's life, so the pointer must not be used after this line.
  EXPECT_EQ(object->Release(), ResultOk);  // the sanitizer build catches a leak here
  EXPECT_EQ(provider.CreateAuxiliaryObject(nullptr), ResultInvalidArgument);
}

TEST(AuxiliaryObject, HeaderTypeProvidersOfferNone) {
  for (int index = 1; index < 4; ++index) {
    auto provider = make_provider(index);
    // A made-up address that is only compared, never followed. It shows that the out pointer is
    // not even set to null.
    auto* sentinel = reinterpret_cast<AuxiliaryObject*>(0x1234);
    AuxiliaryObject* object = sentinel;
    EXPECT_EQ(provider->CreateAuxiliaryObject(&object), ResultFailed);
    EXPECT_EQ(object, sentinel);
    // A null out pointer gives ResultFailed here but ResultInvalidArgument from the AIFF provider,
    // because these providers refuse before looking at the argument.
    EXPECT_EQ(provider->CreateAuxiliaryObject(nullptr), ResultFailed);
  }
}

TEST(HeaderTypeProvider, IdentifierIsBasePlusHeaderType) {
  // Header type 56 is 0x38, which added to 0x11130000 gives 0x11130038. The null table with count
  // 0 does no harm, since describing a record does not need the codec to be listed.
  HeaderTypeProvider custom(nullptr, 0, 56, "x", "Custom");
  EXPECT_EQ(custom.GetId(), 0x11130038u);
  FormatRecord r = record(0x11130038, 1, 8000, 1);
  char text[64];
  std::uint32_t rate, secondRate;
  std::int32_t channelIndex;
  ASSERT_EQ(custom.DescribeFormat(&r, text, sizeof text, &rate, &secondRate, &channelIndex), ResultOk);
  EXPECT_STREQ(text, "Custom Mono 8000 signed big-endian 16-bit");
}

// The argument and identity tests of the factories come before any stream
// is made, so they hold whatever stream class a provider uses.
TEST(FactoryArguments, RefusedBeforeAnyStreamIsMade) {
  auto aiff = make_provider(0);
  auto sun = make_provider(1);
  auto ircam = make_provider(2);
  const WAVEFORMATEX extended = pcm(2, 44100, 16, 18);
  const WAVEFORMATEX plain = pcm(2, 44100);
  const FormatRecord aiffRecord = record(0x11120000, 2, 44100, 16);
  const FormatRecord nistRecord = record(0x11130004, 2, 44100, 1);

  // Both arguments are bad: the format is extended and the record belongs to another provider.
  // ResultInvalidArgument shows that the writer check looks at the format first.
  EXPECT_EQ(aiff->CheckWriterFormat(&extended, &nistRecord), ResultInvalidArgument);
  EXPECT_EQ(sun->CheckWriterFormat(&plain, &nistRecord), ResultFailed);
  WriterStream* writer = nullptr;
  EXPECT_EQ(sun->CreateWriter(&plain, &nistRecord, &writer), ResultFailed);
  EXPECT_EQ(aiff->CreateWriter(&extended, &aiffRecord, &writer), ResultInvalidArgument);
  EXPECT_EQ(writer, nullptr);

  ReaderStream* reader = nullptr;
  EXPECT_EQ(ircam->CreateReader(&aiffRecord, &reader), ResultFailed);
  // The reader side has the opposite order. The same two faults give ResultFailed, because the
  // record's identifier is tested before the format.
  EXPECT_EQ(ircam->CreateReaderForFormat(&aiffRecord, &extended, &reader), ResultFailed);
  EXPECT_EQ(aiff->CreateReaderForFormat(&aiffRecord, &extended, &reader), ResultInvalidArgument);
  EXPECT_EQ(reader, nullptr);

  EXPECT_EQ(aiff->DestroyReader(nullptr), ResultInvalidArgument);
  EXPECT_EQ(aiff->DestroyWriter(nullptr), ResultInvalidArgument);
}

TEST(FactoryArguments, GetFileInfoOfAMissingPathLeavesTheRecordsUntouched) {
  for (int index = 0; index < 4; ++index) {
    auto provider = make_provider(index);
    FormatRecord r;
    FileInfoRecord info;
    // Four bytes of 0x77 read as 0x77777777, which also fits the signed duration field, so one
    // fill serves both checks.
    std::memset(&r, 0x77, sizeof r);
    std::memset(&info, 0x77, sizeof info);
    EXPECT_EQ(provider->GetFileInfo("/nonexistent/sfplug/none.aif", &r, &info), ResultFailed);
    EXPECT_EQ(r.providerId, 0x77777777u);
    EXPECT_EQ(info.durationMs, 0x77777777);
  }
}

}  // namespace
