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

using robustness::provider_kinds;
using robustness::ProviderKind;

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
CutOutcome read_cut(StreamProvider& provider, const std::string& path, std::size_t file_bytes,
                    int file_chans) {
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
    EXPECT_EQ(got % (2u * static_cast<unsigned>(file_chans)), 0u) << "a part frame was delivered";
    for (std::uint32_t i = 0; i + 1 < got; i += 2) {
      outcome.samples.push_back(
          static_cast<std::int16_t>(static_cast<std::uint16_t>(block[i] | (block[i + 1] << 8))));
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

// Cuts the file at `whole_path` at every length and reads each cut through
// `provider`: a clean failure, or a prefix of the whole file's samples and
// never more than the cut holds.
void sweep_cuts(StreamProvider& provider, const fixture::TempDir& dir, const std::string& whole_path,
                const std::string& extension) {
  std::vector<std::int16_t> whole;
  ASSERT_TRUE(fixture::read_through(provider, whole_path, whole));
  ASSERT_FALSE(whole.empty());
  std::vector<std::uint8_t> bytes = fixture::read_file(whole_path);
  std::int64_t data_location = mus_sound_data_location(whole_path.c_str());
  int file_chans = mus_sound_chans(whole_path.c_str());
  std::int64_t frame_bytes = static_cast<std::int64_t>(file_chans) *
                             mus_data_format_bytes_per_sample(mus_sound_data_format(whole_path.c_str()));
  ASSERT_GT(data_location, 0);
  ASSERT_GT(frame_bytes, 0);
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(bytes.size()));
    // A path of its own for every cut: a file of 1 to 3 bytes reads as
    // raw, and a raw entry is kept for its path, refreshed only in length.
    std::string cut_path = dir.file("cut" + std::to_string(length) + "." + extension);
    fixture::write_file(cut_path, std::vector<std::uint8_t>(
                                      bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    CutOutcome outcome = read_cut(provider, cut_path, length, file_chans);
    robustness::expect_sound_table_sound(cut_path);
    robustness::expect_no_descriptor_registered();
    discard_entry(cut_path.c_str());  // keeps the table scan short
    ::unlink(cut_path.c_str());
    std::int64_t held_frames =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(length) - data_location) / frame_bytes;
    ASSERT_LE(static_cast<std::int64_t>(outcome.samples.size()), held_frames * file_chans);
    ASSERT_TRUE(std::equal(outcome.samples.begin(), outcome.samples.end(), whole.begin()))
        << "not a prefix of the whole file's samples";
    if (length == bytes.size()) {
      EXPECT_TRUE(outcome.opened);
      EXPECT_EQ(outcome.samples, whole);
    }
  }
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
      ASSERT_TRUE(fixture::write_through(
          *provider, fixture::format_record(kind.providerId, chans, 8000, codec), signal, whole_path));
      sweep_cuts(*provider, dir, whole_path, kind.extension);
      if (HasFatalFailure()) return;
    }
  }
}

// Files of other writers lay their headers out differently: SoX writes plain
// AIFF (which the module's writers never make), a Sun header with a
// comment, and its own IRCAM and NIST headers.
struct PeerFile {
  int registryIndex;
  const char* soxArguments;
  const char* extension;
};

const PeerFile peer_files[] = {
    {0, "-c 2 -b 16", "aiff"},       {0, "-c 1 -b 24", "aiff"},   {0, "-c 2 -b 16 -t aifc", "aifc"},
    {1, "-c 2 -b 16", "au"},         {1, "-c 1 -e mu-law", "au"}, {2, "-c 2 -b 16 -t ircam", "sf"},
    {3, "-c 1 -b 16 -t sph", "sph"},
};

TEST_F(TruncationSweep, EveryCutOfFilesWrittenBySox) {
  for (const PeerFile& peer : peer_files) {
    SCOPED_TRACE(std::string(peer.soxArguments) + " ." + peer.extension);
    fixture::TempDir dir;
    std::string whole_path = dir.file(std::string("sox.") + peer.extension);
    std::string command = std::string("sox -q -n -r 8000 ") + peer.soxArguments + " " + whole_path +
                          " synth 0.003 sine 440 2>/dev/null";
    ASSERT_EQ(fixture::run_command(command), 0) << "sox is installed by scripts/setup";
    auto provider = robustness::make_provider(provider_kinds[peer.registryIndex]);
    sweep_cuts(*provider, dir, whole_path, peer.extension);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
