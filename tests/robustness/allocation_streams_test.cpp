// Reading and writing through a provider with allocation N failing, for
// N = 0, 1, 2, ... until the whole sequence goes through. Every step either
// succeeds with the right data or answers a failure code with nothing
// delivered; no descriptor stays open, the sound-file table keeps no partial
// entry, and a later query on the same path succeeds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "robustness/stream_checks.h"
#include "support/reports.h"

namespace {

using robustness::checked_read;
using robustness::provider_kinds;
using robustness::ProviderKind;
using robustness::read_block_bytes;
using robustness::signal_frames;
using robustness::stereo_record;

// Open, read everything, go to the middle and read again. True when every
// step succeeded.
bool read_sequence(ReaderStream& reader, const std::string& path, const std::vector<std::int16_t>& expected) {
  ResultCode opened = reader.Open(path.c_str());
  if (opened != ResultOk) {
    EXPECT_EQ(opened, ResultFailed);
    return false;
  }
  std::size_t offset = 0;
  while (offset < expected.size()) {
    int got = checked_read(reader, expected, offset);
    if (got < 0) return false;
    if (got == 0) break;
    offset += static_cast<std::size_t>(got);
  }
  EXPECT_EQ(offset, expected.size()) << "a read that succeeded delivered too little";
  if (reader.SetPosition(0.5) != ResultOk) return false;
  std::size_t middle = expected.size() / 2 - (expected.size() / 2) % 2;
  return checked_read(reader, expected, middle) > 0;
}

bool get_info_and_read(StreamProvider& provider, const ProviderKind& kind, const std::string& path,
                       const std::vector<std::int16_t>& expected) {
  FormatRecord record{};
  FileInfoRecord info{};
  ResultCode described = provider.GetFileInfo(path.c_str(), &record, &info);
  if (described != ResultOk) {
    EXPECT_EQ(described, ResultFailed);
    EXPECT_EQ(record.providerId, 0u) << "output written on failure";
    return false;
  }
  EXPECT_EQ(record.providerId, kind.providerId);
  EXPECT_EQ(record.waveFormat.nChannels, 2);
  EXPECT_EQ(record.dataFormat, mus_bshort);
  ReaderStream* reader = nullptr;
  ResultCode created = provider.CreateReader(&record, &reader);
  if (created != ResultOk) {
    EXPECT_EQ(created, ResultFailed);
    EXPECT_EQ(reader, nullptr);
    return false;
  }
  bool ok = read_sequence(*reader, path, expected);
  EXPECT_EQ(provider.DestroyReader(reader), ResultOk);
  return ok;
}

class AllocationStreams : public robustness::InitialisedLibrary {};

TEST_F(AllocationStreams, ReadingThroughEachProvider) {
  std::vector<std::int16_t> signal = robustness::test_signal(signal_frames);
  for (const ProviderKind& kind : provider_kinds) {
    SCOPED_TRACE(kind.name);
    fixture::TempDir dir;
    auto provider = robustness::make_provider(kind);
    std::string path = dir.file(std::string("read.") + kind.extension);
    ASSERT_TRUE(fixture::write_through(*provider, stereo_record(kind, mus_bshort), signal, path));
    discard_entry(path.c_str());  // the first GetFileInfo makes the entry again
    int descriptors = robustness::open_descriptor_count();
    fixture::ReportCapture reports;
    int refused = robustness::sweep_allocations(
        [&](int) {
          bool ok = get_info_and_read(*provider, kind, path, signal);
          EXPECT_EQ(robustness::open_descriptor_count(), descriptors);
          return ok;
        },
        [&](int) {
          robustness::expect_sound_table_sound(path);
          EXPECT_EQ(mus_sound_samples(path.c_str()), 2 * signal_frames);
        });
    // GetFileInfo describes without registering its descriptor for reading.
    EXPECT_GE(refused, 3) << "the entry, its name and the reader's descriptor entry allocate";
  }
}

// What a write sequence got through: the pieces accepted before the first
// refusal, and whether the open and the close succeeded.
struct WriteOutcome {
  bool opened = false;
  bool allWritten = false;
  bool closedOk = false;
  std::size_t framesAccepted = 0;
};

// Creates a writer, opens it and writes the signal in three pieces, then
// closes and destroys it, checking each answer on the way.
WriteOutcome write_sequence(StreamProvider& provider, const ProviderKind& kind, const std::string& path,
                            const std::vector<std::int16_t>& signal) {
  WriteOutcome outcome;
  WAVEFORMATEX pcm = fixture::pcm_format(2, 8000);
  FormatRecord record = stereo_record(kind, mus_bshort);
  WriterStream* writer = nullptr;
  ResultCode created = provider.CreateWriter(&pcm, &record, &writer);
  if (created != ResultOk) {
    EXPECT_EQ(created, ResultFailed);
    return outcome;
  }
  ResultCode opened = writer->Open(path.c_str());
  outcome.opened = opened == ResultOk;
  if (!outcome.opened) {
    EXPECT_EQ(opened, ResultCannotCreate);
  }
  std::vector<std::uint8_t> bytes = fixture::pcm16_bytes(signal);
  std::size_t frames = signal.size() / 2;
  std::size_t cuts[] = {0, frames / 5, frames / 2, frames};
  outcome.allWritten = outcome.opened;
  for (int piece = 0; outcome.allWritten && piece < 3; ++piece) {
    std::size_t count = (cuts[piece + 1] - cuts[piece]) * 4;
    ResultCode written = writer->Write(bytes.data() + cuts[piece] * 4, static_cast<std::uint32_t>(count));
    if (written != ResultOk) {
      EXPECT_EQ(written, ResultFailed);
      outcome.allWritten = false;
    } else {
      outcome.framesAccepted = cuts[piece + 1];
    }
    std::int32_t size = -1;
    EXPECT_EQ(writer->GetDataSize(&size), ResultOk);
    EXPECT_EQ(size, static_cast<std::int32_t>(outcome.framesAccepted * 4)) << "a refused write was counted";
  }
  if (outcome.opened) {
    ResultCode closed = writer->Close();
    outcome.closedOk = closed == ResultOk;
    if (!outcome.closedOk) {
      EXPECT_EQ(closed, ResultFailed);
    }
  }
  EXPECT_EQ(provider.DestroyWriter(writer), ResultOk);
  return outcome;
}

// What is on disk after a write sequence: a file opened and closed holds
// exactly the accepted frames; one that never opened holds no samples.
void expect_file_tells_the_truth(StreamProvider& provider, const std::string& path,
                                 const WriteOutcome& outcome, const std::vector<std::int16_t>& signal) {
  std::vector<std::int16_t> back;
  bool readable = fixture::read_through(provider, path, back);
  if (!outcome.opened) {
    EXPECT_TRUE(back.empty()) << "a file never opened holds samples";
    return;
  }
  ASSERT_TRUE(readable);
  EXPECT_TRUE(outcome.closedOk) << "only allocations were refused: the close has nothing to fail on";
  ASSERT_EQ(back.size(), outcome.framesAccepted * 2);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), signal.begin()));
  EXPECT_EQ(mus_sound_samples(path.c_str()), static_cast<int>(outcome.framesAccepted * 2));
}

TEST_F(AllocationStreams, WritingThroughEachProvider) {
  std::vector<std::int16_t> signal = robustness::test_signal(signal_frames);
  for (const ProviderKind& kind : provider_kinds) {
    SCOPED_TRACE(kind.name);
    fixture::TempDir dir;
    auto provider = robustness::make_provider(kind);
    std::string path = dir.file(std::string("write.") + kind.extension);
    int descriptors = robustness::open_descriptor_count();
    fixture::ReportCapture reports;
    WriteOutcome last;
    int refused = robustness::sweep_allocations(
        [&](int) {
          ::unlink(path.c_str());
          last = write_sequence(*provider, kind, path, signal);
          EXPECT_EQ(robustness::open_descriptor_count(), descriptors);
          return last.allWritten && last.closedOk;
        },
        [&](int) {
          robustness::expect_sound_table_sound(path);
          expect_file_tells_the_truth(*provider, path, last, signal);
          EXPECT_EQ(robustness::open_descriptor_count(), descriptors);
        });
    EXPECT_GT(refused, 2) << "the descriptor's entry and each write's arrays allocate";
    expect_file_tells_the_truth(*provider, path, last, signal);
  }
}

// An Open refused for lack of memory has decided that before the file is
// touched: an existing file keeps every byte, and no new file is left.
TEST_F(AllocationStreams, RefusedOpenLeavesTheFileAsItWas) {
  const std::vector<std::uint8_t> old_bytes(500, 0xC3);
  WAVEFORMATEX pcm = fixture::pcm_format(2, 8000);
  for (const ProviderKind& kind : provider_kinds) {
    for (bool existing : {true, false}) {
      SCOPED_TRACE(std::string(kind.name) + (existing ? " over a file" : " on a new path"));
      fixture::TempDir dir;
      auto provider = robustness::make_provider(kind);
      FormatRecord record = stereo_record(kind, mus_bshort);
      std::string path = dir.file(std::string("open.") + kind.extension);
      fixture::ReportCapture reports;
      int refused = robustness::sweep_allocations_in_step(
          [&](int n) {
            if (existing) {
              dir.write(std::string("open.") + kind.extension, old_bytes);
            } else {
              ::unlink(path.c_str());
            }
            WriterStream* writer = nullptr;
            EXPECT_EQ(provider->CreateWriter(&pcm, &record, &writer), ResultOk);
            if (writer == nullptr) return false;
            mus_arm_allocation_failure(n);
            ResultCode opened = writer->Open(path.c_str());
            mus_disarm_allocation_failure();
            if (opened != ResultOk) {
              EXPECT_EQ(opened, ResultCannotCreate);
              if (existing) {
                EXPECT_EQ(fixture::read_file(path), old_bytes);
              } else {
                EXPECT_FALSE(std::filesystem::exists(path));
              }
            }
            EXPECT_EQ(provider->DestroyWriter(writer), ResultOk);
            robustness::expect_no_descriptor_registered();
            return opened == ResultOk;
          },
          [](int) {});
      EXPECT_GT(refused, 0) << "registering the descriptor allocates";
    }
  }
}

}  // namespace
