// An AiffAifcWriter writes an AIFC header for every codec it is offered,
// 16-bit big-endian PCM included; the COMM chunk names the codec.
#include <gtest/gtest.h>

#include <filesystem>

#include "errors/errors.h"
#include "io/data_format.h"
#include "providers/codec_tables.h"
#include "streams/aiff_aifc_writer.h"
#include "support/aifc_codecs.h"
#include "support/bytes.h"
#include "support/pcm.h"

namespace {

using fixture::AifcCodec;

// How the AIFC header names a codec of the provider's list.
const AifcCodec* lookup(std::int32_t dataFormat) {
  for (const AifcCodec& codec : fixture::aifc_codecs) {
    if (codec.dataFormat == dataFormat) return &codec;
  }
  return nullptr;
}

TEST(WriterAifcCodecs, EveryCodecOfTheListGetsAnAifcHeader) {
  fixture::TempDir dir;
  for (std::int32_t dataFormat : AiffCodecs) {
    const AifcCodec* codec = lookup(dataFormat);
    ASSERT_NE(codec, nullptr) << dataFormat;
    SCOPED_TRACE(codec->compression);
    AiffAifcWriter writer;
    FormatRecord record = fixture::format_record(AiffAifcProviderId, 2, 44100, dataFormat);
    WAVEFORMATEX pcm = fixture::pcm_format(2, 44100);
    ASSERT_TRUE(writer.SetFormat(&record, &pcm));
    std::string path = dir.file("codec.aif");
    ASSERT_EQ(writer.Open(path.c_str()), ResultOk);
    auto frames = fixture::pcm16_bytes({100, -100, 200, -200, 300, -300});
    ASSERT_EQ(writer.Write(frames.data(), static_cast<std::uint32_t>(frames.size())), ResultOk);
    ASSERT_EQ(writer.Close(), ResultOk);

    auto file = fixture::read_file(path);
    std::uint32_t data_bytes =
        3u * 2u * static_cast<std::uint32_t>(mus_data_format_bytes_per_sample(dataFormat));
    ASSERT_EQ(file.size(), fixture::aifc_header_bytes + data_bytes);
    EXPECT_EQ(fixture::tag_at(file, 0), "FORM");
    EXPECT_EQ(fixture::tag_at(file, 8), "AIFC");
    EXPECT_EQ(fixture::be32_at(file, fixture::aifc_form_size_offset), 106u + data_bytes);
    EXPECT_EQ(fixture::be32_at(file, fixture::aifc_frames_offset), 3u);
    EXPECT_EQ((file[38] << 8) | file[39], codec->bits);
    EXPECT_EQ(fixture::tag_at(file, fixture::aifc_compression_offset), codec->compression);
    EXPECT_EQ(fixture::be32_at(file, fixture::aifc_ssnd_size_offset), data_bytes + 8u);
  }
}

// A codec outside the AIFC writer's list is refused by SetFormat, so the
// writer never comes to create a file for it.
TEST(WriterAifcCodecs, CodecTheHeaderWriterRefusesIsNotTaken) {
  fixture::TempDir dir;
  AiffAifcWriter writer;
  FormatRecord record = fixture::format_record(AiffAifcProviderId, 1, 8000, mus_ulshort);
  WAVEFORMATEX pcm = fixture::pcm_format(1, 8000);
  EXPECT_FALSE(writer.SetFormat(&record, &pcm));
  EXPECT_EQ(writer.Open(dir.file("refused.aif").c_str()), ResultCannotCreate);
  EXPECT_FALSE(std::filesystem::exists(dir.file("refused.aif")));
  std::uint8_t bytes[2] = {};
  EXPECT_EQ(writer.Write(bytes, 2), ResultNotOpen);
}

}  // namespace
