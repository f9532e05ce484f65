// The reader factories of both provider classes: a file's facts, readers
// made from a record, the wanted-format test, and handing readers back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "headers/header_type.h"
#include "providers/aiff_aifc_provider.h"
#include "providers/codec_tables.h"
#include "providers/header_type_provider.h"
#include "sfplug/reader_stream.h"
#include "support/bytes.h"
#include "support/sound_files.h"

namespace {

using fixture::Bytes;

// GoogleTest builds a new fixture for each test, so no provider or directory is shared between
// them. Each header type provider gets its codec table, the count and the header type that it adds
// to its identifier.
class ReaderFactory : public ::testing::Test {
 protected:
  fixture::TempDir dir;
  AiffAifcProvider aiff;
  HeaderTypeProvider sun{SunCodecs, SunCodecCount, mus_next, "au", "Sun"};
  HeaderTypeProvider ircam{IrcamCodecs, IrcamCodecCount, mus_ircam, "irc", "IRCAM"};
  HeaderTypeProvider nist{NistCodecs, NistCodecCount, mus_nist, "nist", "NIST"};

  // Five seconds of stereo 44100 Hz: 441000 samples of mus_bshort.
  std::string five_second_aifc() {
    // 220500 frames at 44100 Hz last 5 seconds, and 220500 frames of 2 channels with 2 bytes each
    // take 882000 bytes.
    return dir.write("five.aifc", fixture::aifc_file(2, 220500, 16, 44100, "NONE", Bytes{}.zeros(882000)));
  }
  std::string sun_file() {
    // Four mono samples of 2 bytes, which is why a full read of this file returns 8 bytes.
    return dir.write("tone.au", fixture::next_file(3, 8000, 1, fixture::be16_samples({100, 200, 300, 400})));
  }
};

TEST_F(ReaderFactory, GetFileInfoDescribesWhatAReaderDelivers) {
  std::string path = five_second_aifc();
  FormatRecord record;
  FileInfoRecord info;
  // The fill proves that the call itself empties the info texts; otherwise their first character
  // would still be an x.
  std::memset(&info, 'x', sizeof info);
  ASSERT_EQ(aiff.GetFileInfo(path.c_str(), &record, &info), ResultOk);
  EXPECT_EQ(record.providerId, 0x11120000u);
  EXPECT_EQ(record.waveFormat.wFormatTag, 1);
  EXPECT_EQ(record.waveFormat.nChannels, 2);
  EXPECT_EQ(record.waveFormat.nSamplesPerSec, 44100u);
  // The record describes the PCM a reader delivers, so the widths are filled in, unlike in an
  // enumerated record: 2 channels of 16 bits make a block of 4 bytes, and 44100 * 4 = 176400.
  EXPECT_EQ(record.waveFormat.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(record.waveFormat.nBlockAlign, 4);
  EXPECT_EQ(record.waveFormat.wBitsPerSample, 16);
  EXPECT_EQ(record.waveFormat.cbSize, 18);
  EXPECT_EQ(record.dataFormat, mus_bshort);
  EXPECT_EQ(info.durationMs, 5000);
  // This is the size of the whole file with its header, not the 882000 bytes of sample data.
  EXPECT_EQ(info.fileLength, static_cast<std::int32_t>(std::filesystem::file_size(path)));
  for (const char* text : info.infoText) EXPECT_EQ(text[0], '\0');
}

TEST_F(ReaderFactory, EachProviderReadsOnlyItsOwnHeaderType) {
  std::string path = sun_file();
  FormatRecord record{};
  FileInfoRecord info{};
  EXPECT_EQ(aiff.GetFileInfo(path.c_str(), &record, &info), ResultFailed);
  EXPECT_EQ(nist.GetFileInfo(path.c_str(), &record, &info), ResultFailed);
  ASSERT_EQ(sun.GetFileInfo(path.c_str(), &record, &info), ResultOk);
  EXPECT_EQ(record.providerId, 0x11130000u);
  EXPECT_EQ(record.waveFormat.nSamplesPerSec, 8000u);

  std::string irc = dir.write("tone.irc", fixture::ircam_file(16000.0f, 1, 2, fixture::be16_samples({5, 6})));
  ASSERT_EQ(ircam.GetFileInfo(irc.c_str(), &record, &info), ResultOk);
  EXPECT_EQ(record.providerId, 0x1113000Eu);
  EXPECT_EQ(record.dataFormat, mus_bshort);
  std::string sph = dir.write("tone.nist", fixture::nist_file(1, 16000, 2, "01", 2, Bytes{}.le16(5).le16(6)));
  ASSERT_EQ(nist.GetFileInfo(sph.c_str(), &record, &info), ResultOk);
  EXPECT_EQ(record.providerId, 0x11130004u);
  // The codec follows the byte order found in the file: little-endian samples here, big-endian
  // ones in the IRCAM file above.
  EXPECT_EQ(record.dataFormat, mus_lshort);
  EXPECT_EQ(ircam.GetFileInfo(sph.c_str(), &record, &info), ResultFailed);
}

TEST_F(ReaderFactory, GetFileInfoOfAMissingPathTouchesNothing) {
  FormatRecord record;
  FileInfoRecord info;
  // Filling both records and comparing them whole catches a write to any field, which checking
  // single fields would not.
  std::memset(&record, 0x5A, sizeof record);
  std::memset(&info, 0x5A, sizeof info);
  FormatRecord record_before = record;
  FileInfoRecord info_before = info;
  EXPECT_EQ(aiff.GetFileInfo(dir.file("absent.aif").c_str(), &record, &info), ResultFailed);
  EXPECT_EQ(std::memcmp(&record, &record_before, sizeof record), 0);
  EXPECT_EQ(std::memcmp(&info, &info_before, sizeof info), 0);
}

TEST_F(ReaderFactory, CreateReaderGivesAClosedReaderThatOpensTheFile) {
  std::string path = sun_file();
  FormatRecord record{};
  FileInfoRecord info{};
  ASSERT_EQ(sun.GetFileInfo(path.c_str(), &record, &info), ResultOk);
  ReaderStream* reader = nullptr;
  ASSERT_EQ(sun.CreateReader(&record, &reader), ResultOk);
  ASSERT_NE(reader, nullptr);
  // A reader fresh from the factory has no file open, so Close reports that instead of succeeding.
  // The caller has to call Open before reading.
  EXPECT_EQ(reader->Close(), ResultNotOpen);
  ASSERT_EQ(reader->Open(path.c_str()), ResultOk);
  std::int16_t samples[8] = {};
  std::uint32_t got = 0;
  // The buffer holds 16 bytes but the file only 8. A short read is still ResultOk, so callers must
  // go by the returned count.
  ASSERT_EQ(reader->Read(samples, sizeof samples, &got), ResultOk);
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(samples[0], 100);
  EXPECT_EQ(samples[3], 400);
  EXPECT_EQ(sun.DestroyReader(reader), ResultOk);

  ReaderStream* untouched = nullptr;
  EXPECT_EQ(ircam.CreateReader(&record, &untouched), ResultFailed);  // a Sun record
  // An identifier from the other provider class is refused in the same way, and the out pointer
  // stays null both times.
  record.providerId = 0x11120000;
  EXPECT_EQ(ircam.CreateReader(&record, &untouched), ResultFailed);
  EXPECT_EQ(untouched, nullptr);
}

TEST_F(ReaderFactory, CreateReaderForFormatAcceptsExactlyTheDeliveredPcm) {
  std::string path = five_second_aifc();
  FormatRecord record{};
  FileInfoRecord info{};
  ASSERT_EQ(aiff.GetFileInfo(path.c_str(), &record, &info), ResultOk);
  // The same values as in the record except for cbSize, which must be 0 here and is 18 there.
  const WAVEFORMATEX delivered = {1, 2, 44100, 176400, 4, 16, 0};
  ReaderStream* reader = nullptr;
  ASSERT_EQ(aiff.CreateReaderForFormat(&record, &delivered, &reader), ResultOk);
  EXPECT_EQ(aiff.DestroyReader(reader), ResultOk);

  // Each variant changes a single field and remains plain PCM. It therefore passes the argument
  // test and fails only in the comparison with the delivered format, which gives ResultFailed
  // instead of ResultInvalidArgument.
  WAVEFORMATEX other_rate = delivered;
  other_rate.nSamplesPerSec = 22050;
  WAVEFORMATEX eight_bits = delivered;
  eight_bits.wBitsPerSample = 8;
  WAVEFORMATEX record_format = record.waveFormat;  // cbSize 18: not plain PCM
  ReaderStream* refused = nullptr;
  EXPECT_EQ(aiff.CreateReaderForFormat(&record, &other_rate, &refused), ResultFailed);
  EXPECT_EQ(aiff.CreateReaderForFormat(&record, &eight_bits, &refused), ResultFailed);
  EXPECT_EQ(aiff.CreateReaderForFormat(&record, &record_format, &refused), ResultInvalidArgument);
  // The identifier is tested before the format.
  EXPECT_EQ(sun.CreateReaderForFormat(&record, &record_format, &refused), ResultFailed);
  EXPECT_EQ(refused, nullptr);
}

TEST_F(ReaderFactory, DestroyReader) {
  EXPECT_EQ(aiff.DestroyReader(nullptr), ResultInvalidArgument);
  FormatRecord record{};
  // The identifier alone is enough to make a reader; the codec and format fields of this record
  // are all zero.
  record.providerId = nist.GetId();
  ReaderStream* reader = nullptr;
  ASSERT_EQ(nist.CreateReader(&record, &reader), ResultOk);
  EXPECT_EQ(nist.DestroyReader(reader), ResultOk);  // never opened
}

}  // namespace
