// A valid file of each provider type in each of its codecs, cut at every
// byte length from 0 to its full size and read through the provider: every
// cut either fails cleanly or reads a prefix of the whole file's samples,
// never more samples than the cut file holds, and every read loop ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"
#include "support/sound_files.h"

namespace {

using robustness::ProviderKind;
using robustness::provider_kinds;

constexpr int signal_frames = 24;
constexpr int chans = 2;
// Small reads, so that a cut inside the data meets several of them.
constexpr std::uint32_t read_block_bytes = 20;

struct CutOutcome {
  bool opened = false;
  std::vector<std::int16_t> samples;
};

// GetFileInfo, CreateReader, Open and Read until nothing comes; a loop that
// does not end within one read per byte of the file is a hang.
CutOutcome read_cut(StreamProvider& provider, const std::string& path, std::size_t file_bytes) {
  CutOutcome outcome;
  FormatRecord record{};
  FileInfoRecord info{};
  ResultCode described = provider.GetFileInfo(path.c_str(), &record, &info);
  if (described != ResultOk) {
    EXPECT_EQ(described, ResultFailed);
    return outcome;
  }
  EXPECT_LE(info.fileLength, static_cast<std::int32_t>(file_bytes));
  ReaderStream* reader = nullptr;
  EXPECT_EQ(provider.CreateReader(&record, &reader), ResultOk);
  if (reader == nullptr) return outcome;
  ResultCode opened = reader->Open(path.c_str());
  outcome.opened = opened == ResultOk;
  if (!outcome.opened) {
    EXPECT_EQ(opened, ResultFailed);
  }
  std::vector<std::uint8_t> block(read_block_bytes);
  for (std::size_t reads = 0; outcome.opened; ++reads) {
    if (reads > file_bytes + 1) {
      ADD_FAILURE() << "reading does not end";
      break;
    }
    std::uint32_t got = 0;
    ResultCode result = reader->Read(block.data(), read_block_bytes, &got);
    if (result != ResultOk) {
      EXPECT_EQ(result, ResultFailed);
      EXPECT_EQ(got, 0u);
      break;
    }
    if (got == 0) break;
    EXPECT_EQ(got % (2 * chans), 0u) << "a part frame was delivered";
    for (std::uint32_t i = 0; i + 1 < got; i += 2) {
      outcome.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(block[i] | (block[i + 1] << 8))));
    }
  }
  if (outcome.opened) {
    double position = -1.0;
    EXPECT_EQ(reader->GetPosition(&position), ResultOk);
    EXPECT_GE(position, 0.0);
    EXPECT_LE(position, 1.0);
  }
  EXPECT_EQ(provider.DestroyReader(reader), ResultOk);
  return outcome;
}

class TruncationSweep : public robustness::InitialisedLibrary {};

TEST_F(TruncationSweep, EveryCutOfEveryProviderAndCodec) {
  std::vector<std::int16_t> signal = robustness::test_signal(signal_frames, chans);
  for (const ProviderKind& kind : provider_kinds) {
    auto provider = robustness::make_provider(kind);
    for (int c = 0; c < kind.codecCount; ++c) {
      std::int32_t codec = kind.codecs[c];
      SCOPED_TRACE(std::string(kind.name) + " codec " + std::to_string(codec));
      fixture::TempDir dir;
      std::string whole_path = dir.file(std::string("whole.") + kind.extension);
      ASSERT_TRUE(fixture::write_through(*provider, fixture::format_record(kind.providerId, chans, 8000, codec),
                                         signal, whole_path));
      std::vector<std::int16_t> whole;
      ASSERT_TRUE(fixture::read_through(*provider, whole_path, whole));
      ASSERT_EQ(whole.size(), signal.size());
      std::vector<std::uint8_t> bytes = fixture::read_file(whole_path);
      std::int64_t data_location = mus_sound_data_location(whole_path.c_str());
      std::int64_t frame_bytes = static_cast<std::int64_t>(chans) * mus_data_format_bytes_per_sample(codec);
      ASSERT_GT(data_location, 0);

      for (std::size_t length = 0; length <= bytes.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(bytes.size()));
        // A path of its own for every cut: a file of 1 to 3 bytes reads as
        // raw, and a raw entry is kept for its path, refreshed only in length.
        std::string cut_path = dir.file("cut" + std::to_string(length) + "." + kind.extension);
        fixture::write_file(cut_path, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
        CutOutcome outcome = read_cut(*provider, cut_path, length);
        robustness::expect_sound_table_sound(cut_path);
        robustness::expect_no_descriptor_registered();
        discard_entry(cut_path.c_str());  // keeps the table scan short
        ::unlink(cut_path.c_str());
        std::int64_t held_frames = std::max<std::int64_t>(0, static_cast<std::int64_t>(length) - data_location) / frame_bytes;
        ASSERT_LE(static_cast<std::int64_t>(outcome.samples.size()), held_frames * chans);
        ASSERT_TRUE(std::equal(outcome.samples.begin(), outcome.samples.end(), whole.begin()))
            << "not a prefix of the whole file's samples";
        if (length == bytes.size()) {
          EXPECT_TRUE(outcome.opened);
          EXPECT_EQ(outcome.samples, whole);
        }
      }
    }
  }
}

}  // namespace
