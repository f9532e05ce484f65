// Writing through a provider while the disk runs out: into /dev/full, and
// under a file-size limit swept over every length from inside the header to
// past the end of the data. Write answers ResultFailed for what did not fit,
// Close answers the truth, and the finished file's header claims exactly the
// samples it holds, for the module's reader and for libsndfile. When room
// comes back, later writes follow the counted data, not the stray bytes of a
// write that came up short.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>
#endif

#include "robustness/robustness_support.h"
#include "support/file_size_limit.h"

namespace {

using robustness::provider_kinds;
using robustness::ProviderKind;

constexpr int chans = 2;
constexpr int rate = 8000;
// Pieces of uneven size, so that the limit falls inside a piece and inside a
// frame; the last piece is written after the limit is lifted.
constexpr int piece_frames[] = {7, 13, 1, 29, 11};
constexpr int piece_count = sizeof piece_frames / sizeof piece_frames[0];

int total_frames() {
  int total = 0;
  for (int frames : piece_frames) total += frames;
  return total;
}

struct LimitedWrite {
  bool opened = false;
  bool closedOk = false;
  std::vector<std::int16_t> accepted;  // the samples of the pieces answered ResultOk, in order
};

// Creates a writer through `provider`, opens `path` and writes the pieces
// with the file size held to `limit_bytes`; the last piece goes out after
// the limit is lifted. Then closes and destroys the writer.
LimitedWrite write_under_limit(StreamProvider& provider, const ProviderKind& kind, std::int32_t codec,
                               const std::string& path, rlim_t limit_bytes,
                               const std::vector<std::int16_t>& signal) {
  LimitedWrite outcome;
  WAVEFORMATEX pcm = fixture::pcm_format(chans, rate);
  FormatRecord record = fixture::format_record(kind.providerId, chans, rate, codec);
  WriterStream* writer = nullptr;
  EXPECT_EQ(provider.CreateWriter(&pcm, &record, &writer), ResultOk);
  if (writer == nullptr) return outcome;
  std::vector<std::uint8_t> bytes = fixture::pcm16_bytes(signal);
  std::size_t frame_offset = 0;
  {
    fixture::FileSizeLimit limit(limit_bytes);
    ResultCode opened = writer->Open(path.c_str());
    outcome.opened = opened == ResultOk;
    if (!outcome.opened) {
      EXPECT_EQ(opened, ResultCannotCreate);
    }
    for (int piece = 0; outcome.opened && piece < piece_count - 1; ++piece) {
      std::size_t frames = static_cast<std::size_t>(piece_frames[piece]);
      ResultCode written =
          writer->Write(bytes.data() + frame_offset * 4, static_cast<std::uint32_t>(frames * 4));
      if (written == ResultOk) {
        outcome.accepted.insert(
            outcome.accepted.end(), signal.begin() + static_cast<std::ptrdiff_t>(frame_offset * chans),
            signal.begin() + static_cast<std::ptrdiff_t>((frame_offset + frames) * chans));
      } else {
        EXPECT_EQ(written, ResultFailed);
      }
      frame_offset += frames;
    }
  }
  if (outcome.opened) {
    std::size_t frames = static_cast<std::size_t>(piece_frames[piece_count - 1]);
    EXPECT_EQ(writer->Write(bytes.data() + frame_offset * 4, static_cast<std::uint32_t>(frames * 4)),
              ResultOk)
        << "the disk has room again";
    outcome.accepted.insert(outcome.accepted.end(),
                            signal.begin() + static_cast<std::ptrdiff_t>(frame_offset * chans), signal.end());
    std::int32_t size = -1;
    EXPECT_EQ(writer->GetDataSize(&size), ResultOk);
    EXPECT_EQ(size, static_cast<std::int32_t>(
                        outcome.accepted.size() / chans *
                        static_cast<std::size_t>(chans * mus_data_format_bytes_per_sample(codec))));
    ResultCode closed = writer->Close();
    outcome.closedOk = closed == ResultOk;
    if (!outcome.closedOk) {
      EXPECT_EQ(closed, ResultFailed);
    }
  }
  EXPECT_EQ(provider.DestroyWriter(writer), ResultOk);
  return outcome;
}

#ifdef SFPLUG_HAVE_SNDFILE
// libsndfile's view of the file: the frames it finds and the 16-bit samples
// it reads. (A NIST sample_count counts the samples of all channels, which
// libsndfile takes as frames; it bounds them by the data present, so its
// count is the frames held here too.)
void expect_libsndfile_agrees(const std::string& path, const std::vector<std::int16_t>& accepted) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_count_t frames = static_cast<sf_count_t>(accepted.size() / chans);
  EXPECT_EQ(info.frames, frames);
  std::vector<short> samples(accepted.size() + 64);
  sf_count_t got = sf_readf_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / chans));
  sf_close(file);
  ASSERT_EQ(got, frames);
  EXPECT_TRUE(std::equal(accepted.begin(), accepted.end(), samples.begin()));
}
#endif

// The codecs swept: 16-bit, and one whose frames are not a power of two
// bytes (24-bit) or, for IRCAM, float.
std::vector<std::int32_t> swept_codecs(const ProviderKind& kind) {
  if (kind.headerType == mus_ircam) return {mus_bshort, mus_bfloat};
  return {mus_bshort, mus_b24int};
}

class ShortWriteSweep : public robustness::InitialisedLibrary {};

TEST_F(ShortWriteSweep, FileSizeLimitAtEveryLengthLeavesATruthfulFile) {
  std::vector<std::int16_t> signal = robustness::test_signal(total_frames(), chans);
  for (const ProviderKind& kind : provider_kinds) {
    auto provider = robustness::make_provider(kind);
    for (std::int32_t codec : swept_codecs(kind)) {
      SCOPED_TRACE(std::string(kind.name) + " codec " + std::to_string(codec));
      fixture::TempDir dir;
      std::string path = dir.file(std::string("limited.") + kind.extension);
      // The file's full size, from a write without a limit.
      LimitedWrite unlimited = write_under_limit(*provider, kind, codec, path, RLIM_INFINITY, signal);
      ASSERT_TRUE(unlimited.closedOk);
      std::int64_t full_bytes = static_cast<std::int64_t>(fixture::read_file(path).size());
      std::int64_t header_bytes = mus_sound_data_location(path.c_str());
      ASSERT_GT(header_bytes, 0);
      std::vector<std::int64_t> limits = {0, 1, header_bytes / 2, header_bytes - 1};
      for (std::int64_t length = header_bytes; length <= full_bytes + 1; ++length) limits.push_back(length);
      int descriptors = robustness::open_descriptor_count();
      for (std::int64_t limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(full_bytes));
        ::unlink(path.c_str());
        LimitedWrite outcome =
            write_under_limit(*provider, kind, codec, path, static_cast<rlim_t>(limit), signal);
        EXPECT_EQ(robustness::open_descriptor_count(), descriptors);
        robustness::expect_no_descriptor_registered();
        EXPECT_EQ(outcome.opened, limit >= header_bytes);
        if (!outcome.opened) {
          // Whatever part of a header reached the disk describes no samples.
          std::vector<std::int16_t> back;
          fixture::read_through(*provider, path, back);
          EXPECT_TRUE(back.empty());
          continue;
        }
        EXPECT_TRUE(outcome.closedOk);
        EXPECT_EQ(mus_sound_samples(path.c_str()), static_cast<int>(outcome.accepted.size()))
            << "the header claims other samples than were accepted";
        std::vector<std::int16_t> back;
        ASSERT_TRUE(fixture::read_through(*provider, path, back));
        std::int64_t frame_bytes = static_cast<std::int64_t>(chans) * mus_data_format_bytes_per_sample(codec);
        EXPECT_EQ(static_cast<std::int64_t>(fixture::read_file(path).size()),
                  header_bytes + static_cast<std::int64_t>(outcome.accepted.size() / chans) * frame_bytes)
            << "stray bytes of a short write stayed in the file";
        if (codec == mus_bshort) {
          ASSERT_EQ(back, outcome.accepted);
#ifdef SFPLUG_HAVE_SNDFILE
          expect_libsndfile_agrees(path, outcome.accepted);
#endif
        } else {
          ASSERT_EQ(back.size(), outcome.accepted.size());
        }
        if (HasFailure()) return;
      }
    }
  }
}

// A device that is always full: through every provider the open is refused
// (the header cannot be written), and nothing after it pretends otherwise.
TEST_F(ShortWriteSweep, FullDeviceThroughEveryProvider) {
  for (const ProviderKind& kind : provider_kinds) {
    SCOPED_TRACE(kind.name);
    auto provider = robustness::make_provider(kind);
    WAVEFORMATEX pcm = fixture::pcm_format(chans, rate);
    FormatRecord record = fixture::format_record(kind.providerId, chans, rate, mus_bshort);
    WriterStream* writer = nullptr;
    ASSERT_EQ(provider->CreateWriter(&pcm, &record, &writer), ResultOk);
    EXPECT_EQ(writer->Open("/dev/full"), ResultCannotCreate);
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(writer->Write(bytes, 4), ResultNotOpen);
    EXPECT_EQ(writer->Close(), ResultNotOpen);
    EXPECT_EQ(provider->DestroyWriter(writer), ResultOk);
    robustness::expect_no_descriptor_registered();
  }
}

}  // namespace
