// The writer factories of both provider classes: the PCM test first, then the
// provider's identity, then the writer's own format test.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "io/data_format.h"
#include "providers/aiff_aifc_provider.h"
#include "providers/header_type_provider.h"
#include "sfplug/writer_stream.h"
#include "support/bytes.h"
#include "support/pcm.h"

using fixture::format_record;
using fixture::pcm_format;

namespace {

// Puts the writer half of the AIFF/AIFC, Sun and NIST providers through its calls:
// CheckWriterFormat judges a PCM format together with a format record, CreateWriter answers the
// same question and hands out a writer, and DestroyWriter takes it back. The fixture gives each
// test fresh providers and a two-channel 44100 Hz format, which the tests copy before they bend a
// field. A writer goes back to the provider that made it, whether or not it was opened.
class WriterFactoryTest : public ::testing::Test {
 protected:
  AiffAifcProvider aiff;
  std::unique_ptr<HeaderTypeProvider> sun{make_sun_provider()};
  std::unique_ptr<HeaderTypeProvider> nist{make_nist_provider()};
  WAVEFORMATEX stereo = pcm_format(2, 44100);
};

TEST_F(WriterFactoryTest, CheckAcceptsTheEnumeratedRecordOfTheSameRateAndChannels) {
  // The last argument is a codec number, not a bit depth; the codec test below passes mus_ubshort
  // in the same place.
  FormatRecord record = format_record(0x11120000, 2, 44100, 16);
  EXPECT_EQ(aiff.CheckWriterFormat(&stereo, &record), ResultOk);
  FormatRecord mono = format_record(0x11120000, 1, 44100, 16);
  EXPECT_EQ(aiff.CheckWriterFormat(&stereo, &mono), ResultFailed);
  FormatRecord faster = format_record(0x11120000, 2, 48000, 16);
  EXPECT_EQ(aiff.CheckWriterFormat(&stereo, &faster), ResultFailed);
  // The PCM sample width need not match the codec: 8-bit input passes with the very record that
  // 16-bit input passed with.
  WAVEFORMATEX eight = pcm_format(2, 44100, 8);
  EXPECT_EQ(aiff.CheckWriterFormat(&eight, &record), ResultOk);
  // The record a provider makes of a PCM format (codec mu-law) passes with it.
  for (StreamProvider* provider :
       {static_cast<StreamProvider*>(&aiff), static_cast<StreamProvider*>(nist.get())}) {
    FormatRecord made{};
    ASSERT_EQ(provider->MakeFormatRecord(&eight, &made), ResultOk);
    EXPECT_EQ(provider->CheckWriterFormat(&eight, &made), ResultOk);
  }
}

TEST_F(WriterFactoryTest, ThePcmTestComesBeforeTheRecord) {
  WAVEFORMATEX extended = stereo;
  extended.cbSize = 18;
  // This record carries another provider's id. A record that does not fit answers ResultFailed in
  // the other tests, so ResultInvalidArgument here shows that the PCM format was judged first.
  FormatRecord foreign = format_record(0x11130000, 2, 44100, 1);
  EXPECT_EQ(aiff.CheckWriterFormat(&extended, &foreign), ResultInvalidArgument);
  WriterStream* writer = nullptr;
  EXPECT_EQ(aiff.CreateWriter(&extended, &foreign, &writer), ResultInvalidArgument);
  // Starts again from the unchanged format, so that the tag is the only field at fault this time.
  WAVEFORMATEX tagged = stereo;
  tagged.wFormatTag = 3;
  EXPECT_EQ(aiff.CheckWriterFormat(&tagged, &foreign), ResultInvalidArgument);
  EXPECT_EQ(writer, nullptr);
}

// The AIFF/AIFC list offers l24int but not ulshort: a codec outside the list
// passes when the header writer can hold it, and fails when it cannot.
TEST_F(WriterFactoryTest, ACodecOutsideTheListPassesOnlyWhenItsHeaderHoldsIt) {
  FormatRecord held = format_record(0x11120000, 2, 44100, mus_ubshort);
  EXPECT_EQ(aiff.CheckWriterFormat(&stereo, &held), ResultOk);
  FormatRecord refused = format_record(0x11120000, 2, 44100, mus_ulshort);
  EXPECT_EQ(aiff.CheckWriterFormat(&stereo, &refused), ResultFailed);
  WriterStream* writer = nullptr;
  EXPECT_EQ(aiff.CreateWriter(&stereo, &refused, &writer), ResultFailed);
  EXPECT_EQ(writer, nullptr);
}

TEST_F(WriterFactoryTest, NistWriterIsMadeClosed) {
  WAVEFORMATEX mono = pcm_format(1, 16000);
  FormatRecord record = format_record(0x11130004, 1, 16000, mus_lshort);
  WriterStream* writer = nullptr;
  ASSERT_EQ(nist->CreateWriter(&mono, &record, &writer), ResultOk);
  ASSERT_NE(writer, nullptr);
  // ResultNotOpen shows that creation opens no file; the writer still exists after this answer and
  // has to be destroyed.
  EXPECT_EQ(writer->Close(), ResultNotOpen);
  FormatRecord kept{};
  ASSERT_EQ(writer->GetFormatRecord(&kept), ResultOk);
  EXPECT_EQ(kept.providerId, 0x11130004u);
  EXPECT_EQ(kept.dataFormat, mus_lshort);
  EXPECT_EQ(nist->DestroyWriter(writer), ResultOk);
}

TEST_F(WriterFactoryTest, SunRefusesANistRecord) {
  WAVEFORMATEX mono = pcm_format(1, 16000);
  // Channels and rate agree with the PCM format, and Sun takes mus_bshort under its own id
  // 0x11130000 in the last test, which leaves the provider id as the reason to refuse.
  FormatRecord record = format_record(0x11130004, 1, 16000, mus_bshort);
  WriterStream* writer = nullptr;
  EXPECT_EQ(sun->CreateWriter(&mono, &record, &writer), ResultFailed);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(sun->CheckWriterFormat(&mono, &record), ResultFailed);
}

TEST_F(WriterFactoryTest, RefusedFormatLeavesTheOutputAlone) {
  WAVEFORMATEX narrow = stereo;
  // A frame needs 2 channels × 2 bytes = 4 bytes. The answer is ResultFailed, not the
  // ResultInvalidArgument of the PCM test.
  narrow.nBlockAlign = 2;  // less than two 16-bit samples
  FormatRecord record = format_record(0x11120000, 2, 44100, mus_bshort);
  // A recognisable non-null value tells an untouched output from one reset to null; it is only
  // compared, never dereferenced.
  auto* sentinel = reinterpret_cast<WriterStream*>(std::uintptr_t{0x1234});
  WriterStream* writer = sentinel;
  EXPECT_EQ(aiff.CreateWriter(&narrow, &record, &writer), ResultFailed);
  EXPECT_EQ(writer, sentinel);
}

TEST_F(WriterFactoryTest, DestroyWriterOfNullOrAnUnopenedWriter) {
  EXPECT_EQ(aiff.DestroyWriter(nullptr), ResultInvalidArgument);
  fixture::TempDir dir;
  FormatRecord record = format_record(0x11120000, 2, 44100, mus_bshort);
  WriterStream* writer = nullptr;
  ASSERT_EQ(aiff.CreateWriter(&stereo, &record, &writer), ResultOk);
  // Having no open file is no error here, although Close on the unopened NIST writer answers
  // ResultNotOpen.
  EXPECT_EQ(aiff.DestroyWriter(writer), ResultOk);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The host's whole path: create, open, write, destroy; the file is finished.
TEST_F(WriterFactoryTest, DestroyWriterFinishesAnOpenFile) {
  fixture::TempDir dir;
  FormatRecord record = format_record(0x11130000, 2, 44100, mus_bshort);
  WriterStream* writer = nullptr;
  ASSERT_EQ(sun->CreateWriter(&stereo, &record, &writer), ResultOk);
  std::string path = dir.file("tone.au");
  ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
  // 40 bytes are 10 stereo frames of 16-bit samples, and mus_bshort keeps 2 bytes a sample, so 40
  // bytes reach the file too.
  std::vector<std::uint8_t> frames(40, 0x10);
  ASSERT_EQ(writer->Write(frames.data(), 40), ResultOk);
  // Close is not called first, so DestroyWriter itself has to complete the file before it is read
  // back.
  ASSERT_EQ(sun->DestroyWriter(writer), ResultOk);
  auto file = fixture::read_file(path);
  ASSERT_EQ(file.size(), 28u + 40u);
  // The big-endian word at offset 8 of a Sun header is the data size in bytes: 40, without the 28
  // bytes of header.
  EXPECT_EQ(fixture::be32_at(file, 8), 40u);
}

}  // namespace
