// Writer streams: frame rounding, PCM to internal samples, sizes and
// durations, SetFormat's tests, opening, closing and the queries.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "errors/errors.h"
#include "headers/header_type.h"
#include "io/data_format.h"
#include "streams/aiff_aifc_writer.h"
#include "streams/header_type_writer.h"
#include "support/bytes.h"
#include "support/pcm.h"

using fixture::aifc_header_bytes;
using fixture::be32_at;
using fixture::format_record;
using fixture::pcm16_bytes;
using fixture::pcm_format;

namespace {

constexpr std::uint32_t aiff_id = AiffAifcProviderId;

// An AIFF/AIFC writer formatted for `chans` channels of `bits`-bit PCM.
std::unique_ptr<AiffAifcWriter> aiff_writer(std::uint16_t chans, std::uint32_t rate, std::int32_t codec,
                                            std::uint16_t bits = 16) {
  auto writer = std::make_unique<AiffAifcWriter>();
  FormatRecord record = format_record(aiff_id, chans, rate, codec);
  WAVEFORMATEX pcm = pcm_format(chans, rate, bits);
  EXPECT_TRUE(writer->SetFormat(&record, &pcm));
  return writer;
}

std::int32_t data_size(WriterStream& writer) {
  std::int32_t bytes = -1;
  EXPECT_EQ(writer.GetDataSize(&bytes), ResultOk);
  return bytes;
}

std::int32_t duration(WriterStream& writer) {
  std::int32_t ms = -1;
  EXPECT_EQ(writer.GetDuration(&ms), ResultOk);
  return ms;
}

class WriterStreamTest : public ::testing::Test {
 protected:
  fixture::TempDir dir;
};

TEST_F(WriterStreamTest, PartFramesAreIgnored) {
  auto writer = aiff_writer(2, 44100, mus_bshort);
  std::string path = dir.file("frames.aif");
  ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
  std::uint8_t bytes[10] = {};
  EXPECT_EQ(writer->Write(bytes, 3), ResultOk);  // less than one 4-byte frame
  EXPECT_EQ(data_size(*writer), 0);
  EXPECT_EQ(writer->Write(bytes, 10), ResultOk);  // two frames, two bytes left over
  EXPECT_EQ(writer->framesWritten(), 2);
  EXPECT_EQ(data_size(*writer), 8);
  ASSERT_EQ(writer->Close(), ResultOk);
  EXPECT_EQ(fixture::read_file(path).size(), aifc_header_bytes + 8);
}

TEST_F(WriterStreamTest, NullBufferOnlyWithZeroCount) {
  auto writer = aiff_writer(1, 8000, mus_bshort);
  ASSERT_EQ(writer->Open(dir.file("null.aif").c_str()), ResultOk);
  EXPECT_EQ(writer->Write(nullptr, 2), ResultInvalidArgument);
  EXPECT_EQ(writer->Write(nullptr, 0), ResultOk);
  EXPECT_EQ(data_size(*writer), 0);
}

// mus_bint stores the internal sample itself, so the file shows the conversion.
TEST_F(WriterStreamTest, SixteenBitPcmBecomesInternalSamples) {
  auto writer = aiff_writer(1, 8000, mus_bint);
  std::string path = dir.file("pcm16.aif");
  ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
  auto bytes = pcm16_bytes({32767, -32768, 1});
  ASSERT_EQ(writer->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), ResultOk);
  ASSERT_EQ(writer->Close(), ResultOk);
  auto file = fixture::read_file(path);
  EXPECT_EQ(fixture::be32_signed_at(file, aifc_header_bytes), 8388352);
  EXPECT_EQ(fixture::be32_signed_at(file, aifc_header_bytes + 4), -8388608);
  EXPECT_EQ(fixture::be32_signed_at(file, aifc_header_bytes + 8), 256);
}

TEST_F(WriterStreamTest, EightBitPcmBecomesInternalSamples) {
  auto writer = aiff_writer(1, 8000, mus_bint, 8);
  std::string path = dir.file("pcm8.aif");
  ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
  std::uint8_t bytes[] = {255, 128, 0};
  ASSERT_EQ(writer->Write(bytes, 3), ResultOk);
  ASSERT_EQ(writer->Close(), ResultOk);
  auto file = fixture::read_file(path);
  EXPECT_EQ(fixture::be32_signed_at(file, aifc_header_bytes), 8323072);
  EXPECT_EQ(fixture::be32_signed_at(file, aifc_header_bytes + 4), 0);
  EXPECT_EQ(fixture::be32_signed_at(file, aifc_header_bytes + 8), -8388608);
}

TEST_F(WriterStreamTest, StereoFramesAreSplitIntoChannels) {
  auto writer = aiff_writer(2, 8000, mus_bshort);
  std::string path = dir.file("stereo.aif");
  ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
  auto bytes = pcm16_bytes({1, -1, 2, -2});
  ASSERT_EQ(writer->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), ResultOk);
  ASSERT_EQ(writer->Close(), ResultOk);
  auto file = fixture::read_file(path);
  std::vector<std::uint8_t> data(file.begin() + aifc_header_bytes, file.end());
  EXPECT_EQ(data, (std::vector<std::uint8_t>{0x00, 0x01, 0xFF, 0xFF, 0x00, 0x02, 0xFF, 0xFE}));
}

TEST_F(WriterStreamTest, OneSecondAt8000HzBeforeAndAfterClose) {
  auto writer = aiff_writer(1, 8000, mus_bshort);
  std::string path = dir.file("second.aif");
  ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
  std::vector<std::uint8_t> bytes(16000, 0);
  ASSERT_EQ(writer->Write(bytes.data(), 16000), ResultOk);
  EXPECT_EQ(data_size(*writer), 16000);
  EXPECT_EQ(duration(*writer), 1000);
  ASSERT_EQ(writer->Close(), ResultOk);
  EXPECT_EQ(data_size(*writer), 16000);
  EXPECT_EQ(duration(*writer), 1000);
  auto file = fixture::read_file(path);
  EXPECT_EQ(be32_at(file, fixture::aifc_form_size_offset), 106u + 16000u);
  EXPECT_EQ(be32_at(file, fixture::aifc_frames_offset), 8000u);
  EXPECT_EQ(be32_at(file, fixture::aifc_ssnd_size_offset), 16008u);
}

// Whole milliseconds, exactly: 8008 frames at 8000 Hz are 1001 ms, not the
// 1000 that frames / rate in double precision times 1000 would give.
TEST_F(WriterStreamTest, DurationTruncatesAndIsZeroAtRateZero) {
  struct Case {
    std::uint32_t rate, frames;
    std::int32_t ms;
  };
  const Case cases[] = {{3, 1, 333}, {8000, 8008, 1001}, {44100, 30870, 700}, {48000, 47, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    auto writer = aiff_writer(1, c.rate, mus_bshort);
    ASSERT_EQ(writer->Open(dir.file("duration.aif").c_str()), ResultOk);
    std::vector<std::uint8_t> bytes(2 * c.frames, 0);
    ASSERT_EQ(writer->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), ResultOk);
    EXPECT_EQ(duration(*writer), c.ms) << c.rate << " Hz, " << c.frames << " frames";
  }
}

struct SetFormatCase {
  const char* name;
  void (*change)(WAVEFORMATEX& pcm);
};

const SetFormatCase refused_formats[] = {
    {"tag 3", [](WAVEFORMATEX& pcm) { pcm.wFormatTag = 3; }},
    {"other rate", [](WAVEFORMATEX& pcm) { pcm.nSamplesPerSec = 48000; }},
    {"other channel count", [](WAVEFORMATEX& pcm) { pcm.nChannels = 1; }},
    {"block 0", [](WAVEFORMATEX& pcm) { pcm.nBlockAlign = 0; }},
    {"block below two 16-bit samples", [](WAVEFORMATEX& pcm) { pcm.nBlockAlign = 3; }},
    {"block below two 8-bit samples",
     [](WAVEFORMATEX& pcm) {
       pcm.wBitsPerSample = 8;
       pcm.nBlockAlign = 1;
     }},
};

TEST_F(WriterStreamTest, SetFormatRefusesWhatWriteCannotServe) {
  FormatRecord record = format_record(aiff_id, 2, 44100, mus_bshort);
  for (const SetFormatCase& entry : refused_formats) {
    SCOPED_TRACE(entry.name);
    AiffAifcWriter writer;
    WAVEFORMATEX pcm = pcm_format(2, 44100);
    entry.change(pcm);
    EXPECT_FALSE(writer.SetFormat(&record, &pcm));
    // A refused writer creates nothing.
    std::string path = dir.file("refused.aif");
    EXPECT_EQ(writer.Open(path.c_str()), ResultCannotCreate);
  }
  AiffAifcWriter writer;
  WAVEFORMATEX pcm = pcm_format(2, 44100);
  EXPECT_FALSE(writer.SetFormat(nullptr, &pcm));
  EXPECT_FALSE(writer.SetFormat(&record, nullptr));
  FormatRecord silent = format_record(aiff_id, 0, 44100, mus_bshort);
  WAVEFORMATEX none = pcm_format(0, 44100);
  none.nBlockAlign = 2;
  EXPECT_FALSE(writer.SetFormat(&silent, &none));
  // The headers hold the rate as a signed 32-bit number: 3000000000 Hz would
  // be written as a negative rate.
  FormatRecord fast = format_record(aiff_id, 2, 3000000000u, mus_bshort);
  WAVEFORMATEX too_fast = pcm_format(2, 3000000000u);
  EXPECT_FALSE(writer.SetFormat(&fast, &too_fast));
  fast.waveFormat.nSamplesPerSec = too_fast.nSamplesPerSec = INT32_MAX;
  EXPECT_TRUE(writer.SetFormat(&fast, &too_fast));
}

TEST_F(WriterStreamTest, SetFormatAcceptsAnyWidthAndWiderBlocks) {
  FormatRecord record = format_record(aiff_id, 2, 44100, mus_alaw);
  AiffAifcWriter writer;
  WAVEFORMATEX pcm = pcm_format(2, 44100, 8);
  EXPECT_TRUE(writer.SetFormat(&record, &pcm));
  pcm = pcm_format(2, 44100, 16);
  pcm.nBlockAlign = 8;
  EXPECT_TRUE(writer.SetFormat(&record, &pcm));
  WAVEFORMATEX kept{};
  ASSERT_EQ(writer.GetWaveFormat(&kept), ResultOk);
  EXPECT_EQ(std::memcmp(&kept, &pcm, sizeof pcm), 0);
}

TEST_F(WriterStreamTest, SetFormatOnAnOpenWriterFinishesItsFile) {
  auto writer = aiff_writer(2, 44100, mus_bshort);
  std::string path = dir.file("finished.aif");
  ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
  std::vector<std::uint8_t> bytes(400, 0x11);
  ASSERT_EQ(writer->Write(bytes.data(), 400), ResultOk);
  FormatRecord record = format_record(aiff_id, 1, 8000, mus_bshort);
  WAVEFORMATEX pcm = pcm_format(1, 8000);
  ASSERT_TRUE(writer->SetFormat(&record, &pcm));
  EXPECT_EQ(writer->Close(), ResultNotOpen);
  auto file = fixture::read_file(path);
  EXPECT_EQ(be32_at(file, fixture::aifc_form_size_offset), 506u);
  EXPECT_EQ(be32_at(file, fixture::aifc_frames_offset), 100u);
  EXPECT_EQ(be32_at(file, fixture::aifc_ssnd_size_offset), 408u);
}

TEST_F(WriterStreamTest, MissingDirectoryCannotBeCreated) {
  auto writer = aiff_writer(1, 8000, mus_bshort);
  std::string path = dir.file("no-such-dir/out.aif");
  EXPECT_EQ(writer->Open(path.c_str()), ResultCannotCreate);
  std::uint8_t bytes[2] = {};
  EXPECT_EQ(writer->Write(bytes, 2), ResultNotOpen);
  EXPECT_EQ(writer->Close(), ResultNotOpen);
  EXPECT_EQ(mus_last_error_code(), 11);  // the sound-file layer says why
  EXPECT_EQ(writer->Open(nullptr), ResultCannotCreate);
}

TEST_F(WriterStreamTest, UnformattedWriterCannotOpen) {
  AiffAifcWriter writer;
  EXPECT_EQ(writer.Open(dir.file("bare.aif").c_str()), ResultCannotCreate);
  EXPECT_FALSE(std::filesystem::exists(dir.file("bare.aif")));
}

TEST_F(WriterStreamTest, CloseTwiceAndReopen) {
  auto writer = aiff_writer(1, 8000, mus_bshort);
  std::string first = dir.file("first.aif");
  ASSERT_EQ(writer->Open(first.c_str()), ResultOk);
  std::uint8_t bytes[4] = {};
  ASSERT_EQ(writer->Write(bytes, 4), ResultOk);
  EXPECT_EQ(writer->Close(), ResultOk);
  EXPECT_EQ(writer->Close(), ResultNotOpen);
  // A second Open starts counting afresh.
  ASSERT_EQ(writer->Open(dir.file("second.aif").c_str()), ResultOk);
  EXPECT_EQ(data_size(*writer), 0);
  // Opening again while open finishes the first file.
  ASSERT_EQ(writer->Write(bytes, 2), ResultOk);
  ASSERT_EQ(writer->Open(first.c_str()), ResultOk);
  EXPECT_EQ(be32_at(fixture::read_file(dir.file("second.aif")), fixture::aifc_frames_offset), 1u);
}

TEST_F(WriterStreamTest, DestroyingAnOpenWriterFinishesItsFile) {
  std::string path = dir.file("destroyed.aif");
  {
    auto writer = aiff_writer(1, 8000, mus_bshort);
    ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
    std::uint8_t bytes[6] = {};
    ASSERT_EQ(writer->Write(bytes, 6), ResultOk);
  }
  EXPECT_EQ(be32_at(fixture::read_file(path), fixture::aifc_frames_offset), 3u);
}

TEST_F(WriterStreamTest, QueriesRefuseNullOutputs) {
  AiffAifcWriter writer;
  EXPECT_EQ(writer.GetDataSize(nullptr), ResultInvalidArgument);
  EXPECT_EQ(writer.GetDuration(nullptr), ResultInvalidArgument);
  EXPECT_EQ(writer.GetWaveFormat(nullptr), ResultInvalidArgument);
  EXPECT_EQ(writer.GetFormatRecord(nullptr), ResultInvalidArgument);
  EXPECT_EQ(writer.GetExtensionInfo(nullptr), ResultInvalidArgument);
}

TEST_F(WriterStreamTest, RecordsAndTextsNameTheProvider) {
  auto aiff = aiff_writer(2, 22050, mus_alaw);
  FormatRecord record{};
  ASSERT_EQ(aiff->GetFormatRecord(&record), ResultOk);
  EXPECT_EQ(record.providerId, 0x11120000u);
  EXPECT_EQ(record.dataFormat, mus_alaw);
  EXPECT_EQ(record.waveFormat.nSamplesPerSec, 22050u);
  ExtensionInfo info{};
  info.size = 7;  // not checked by a writer
  ASSERT_EQ(aiff->GetExtensionInfo(&info), ResultOk);
  EXPECT_STREQ(info.extension, "aif");
  EXPECT_STREQ(info.description, "AIFF\\AIFC");
  EXPECT_EQ(info.size, 7u);
  EXPECT_EQ(info.flags, 0u);

  HeaderTypeWriter nist(mus_nist, "nist", "NIST");
  ASSERT_EQ(nist.GetFormatRecord(&record), ResultOk);
  EXPECT_EQ(record.providerId, 0x11130004u);
  ASSERT_EQ(nist.GetExtensionInfo(&info), ResultOk);
  EXPECT_STREQ(info.extension, "nist");
  EXPECT_STREQ(info.description, "NIST");
}

}  // namespace

namespace {

// Slot 8 destroys the writer the way a host's compiler calls a destructor:
// an open file is finished either way; the memory is freed only with
// WriterFreesMemory, and the object's address comes back.
TEST_F(WriterStreamTest, DestroyFinishesTheFileAndFreesOnlyWhenAsked) {
  for (std::uint32_t flags : {0u, WriterFreesMemory}) {
    SCOPED_TRACE(flags);
    std::string path = dir.file("destroyed.aif");
    WriterStream* writer = aiff_writer(1, 8000, mus_bshort).release();
    ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
    std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(writer->Write(bytes, sizeof bytes), ResultOk);
    void* address = writer->Destroy(flags);
    EXPECT_EQ(address, static_cast<void*>(writer));
    if (flags == 0) ::operator delete(address);
    std::vector<std::uint8_t> file = fixture::read_file(path);
    ASSERT_EQ(file.size(), aifc_header_bytes + sizeof bytes);
    EXPECT_EQ(be32_at(file, 4), file.size() - 8);  // FORM size written at close
  }
}

}  // namespace
