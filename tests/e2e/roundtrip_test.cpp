// Round trip through the loaded module: every provider writes every codec of
// its list, mono and stereo, and reads the file back. Lossless codecs give
// back every sample; 8-bit codecs exactly the high byte; mu-law and A-law
// stay within their quantisation.
#include <gtest/gtest.h>

#include <string>

#include "support/bytes.h"
#include "support/loaded_module.h"
#include "support/stream_files.h"

namespace {

struct Mismatch {
  std::size_t index = 0;
  int expected = 0;
  int got = 0;
  int count = 0;
};

Mismatch compare(int dataFormat, const std::vector<std::int16_t>& original,
                 const std::vector<std::int16_t>& back) {
  Mismatch mismatch;
  for (std::size_t i = 0; i < original.size() && i < back.size(); ++i) {
    int expected = fixture::codec_expected_value(dataFormat, original[i]);
    int difference = back[i] - expected;
    if (difference < 0) difference = -difference;
    if (difference > fixture::codec_tolerance_steps(dataFormat, original[i])) {
      if (mismatch.count++ == 0) mismatch = {i, expected, back[i], 1};
    }
  }
  return mismatch;
}

TEST(RoundTrip, EveryProviderEveryCodecMonoAndStereo) {
  fixture::LoadedModule module;
  ASSERT_TRUE(module.loaded());
  ASSERT_EQ(module.count(), 4u);
  fixture::TempDir dir;
  int files = 0;
  for (std::uint32_t index = 0; index < module.count(); ++index) {
    StreamProvider* provider = module.provider(index);
    ASSERT_NE(provider, nullptr);
    for (std::uint16_t chans : {1, 2}) {
      std::vector<std::int16_t> original = fixture::full_range_signal(chans);
      WAVEFORMATEX pcm = fixture::pcm_format(chans, 16000);
      for (const FormatRecord& record : fixture::offered_records(*provider, pcm)) {
        SCOPED_TRACE("provider " + std::to_string(index) + ", codec " + std::to_string(record.dataFormat) +
                     ", " + std::to_string(chans) + " channels");
        std::string path = dir.file("roundtrip-" + std::to_string(files++));
        ASSERT_TRUE(fixture::write_through(*provider, record, original, path));
        std::vector<std::int16_t> back;
        FormatRecord described{};
        ASSERT_TRUE(fixture::read_through(*provider, path, back, &described));
        EXPECT_EQ(described.dataFormat, record.dataFormat);
        EXPECT_EQ(described.waveFormat.nChannels, chans);
        EXPECT_EQ(described.waveFormat.nSamplesPerSec, 16000u);
        ASSERT_EQ(back.size(), original.size());
        Mismatch mismatch = compare(record.dataFormat, original, back);
        EXPECT_EQ(mismatch.count, 0) << "first at sample " << mismatch.index << ": expected "
                                     << mismatch.expected << ", got " << mismatch.got;
      }
    }
  }
  EXPECT_EQ(files, 2 * (13 + 12 + 5 + 8));
}

}  // namespace
