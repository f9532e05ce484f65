// A file cut short by someone else while its writer is still open: at every
// length from 0 to past the end of what was written. Close must not answer
// success for a file that no longer holds its header and counted data, and
// whatever it leaves on disk must never claim samples that are not there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace {

using robustness::provider_kinds;
using robustness::ProviderKind;

constexpr int chans = 2;
constexpr int frames = 50;

class CutUnderWriter : public robustness::InitialisedLibrary {};

TEST_F(CutUnderWriter, CloseAnswersTheTruthAtEveryLength) {
  WAVEFORMATEX pcm = fixture::pcm_format(chans, 8000);
  std::vector<std::uint8_t> bytes = fixture::pcm16_bytes(robustness::test_signal(frames, chans));
  for (const ProviderKind& kind : provider_kinds) {
    SCOPED_TRACE(kind.name);
    fixture::TempDir dir;
    auto provider = robustness::make_provider(kind);
    FormatRecord record = fixture::format_record(kind.providerId, chans, 8000, mus_bshort);
    std::string path = dir.file(std::string("cut.") + kind.extension);
    std::int64_t data_bytes = static_cast<std::int64_t>(bytes.size());
    std::int64_t header_bytes = -1;
    for (std::int64_t length = 0; header_bytes < 0 || length <= header_bytes + data_bytes + 1; ++length) {
      SCOPED_TRACE("cut to " + std::to_string(length));
      WriterStream* writer = nullptr;
      ASSERT_EQ(provider->CreateWriter(&pcm, &record, &writer), ResultOk);
      ASSERT_EQ(writer->Open(path.c_str()), ResultOk);
      ASSERT_EQ(writer->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), ResultOk);
      if (header_bytes < 0)
        header_bytes = static_cast<std::int64_t>(fixture::read_file(path).size()) - data_bytes;
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(length)), 0);
      ResultCode closed = writer->Close();
      EXPECT_EQ(provider->DestroyWriter(writer), ResultOk);
      robustness::expect_no_descriptor_registered();

      bool intact = length >= header_bytes + data_bytes;
      EXPECT_EQ(closed, intact ? ResultOk : ResultFailed);
      std::int64_t on_disk = static_cast<std::int64_t>(fixture::read_file(path).size());
      EXPECT_LE(on_disk, std::max(length, header_bytes + data_bytes)) << "the close made the file longer";
      std::vector<std::int16_t> back;
      if (fixture::read_through(*provider, path, back)) {
        std::int64_t held_samples = std::max<std::int64_t>(0, on_disk - header_bytes) / 2;
        EXPECT_LE(static_cast<std::int64_t>(back.size()), held_samples / chans * chans);
        std::int64_t claimed = mus_sound_samples(path.c_str());
        EXPECT_LE(claimed, held_samples) << "the header claims samples that are not there";
        if (intact) {
          EXPECT_EQ(claimed, frames * chans);
        }
      }
      if (HasFailure()) return;
    }
  }
}

}  // namespace
