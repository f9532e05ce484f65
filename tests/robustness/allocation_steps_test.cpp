// The reading path through a provider one step at a time, allocation N
// failing only inside the step looked at: a step that answers success must
// leave every later step working with memory to spare, so that no failure is
// put off until a Read that the host cannot tell from a broken file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robustness/stream_checks.h"

namespace {

using robustness::checked_read;
using robustness::provider_kinds;
using robustness::ProviderKind;
using robustness::read_block_bytes;
using robustness::signal_frames;
using robustness::stereo_record;

// The reading steps one at a time, the injector armed around `armed` only:
// a step that answers success must leave everything after it working with
// memory to spare (no failure deferred to a later step), and a step that
// fails must fail with its code and leave nothing half done.
enum class ReadStep { fileInfo, createReader, open, firstRead, setPosition, readAfterSeek, count };

const char* step_name(ReadStep step) {
  static const char* const names[] = {"GetFileInfo", "CreateReader", "Open",
                                      "Read",        "SetPosition",  "Read after seek"};
  return names[static_cast<int>(step)];
}

class SteppedRead {
 public:
  SteppedRead(StreamProvider& provider, const std::string& path, const std::vector<std::int16_t>& expected)
      : provider_(provider), path_(path), expected_(expected) {}
  ~SteppedRead() {
    if (reader_ != nullptr) provider_.DestroyReader(reader_);
  }
  SteppedRead(const SteppedRead&) = delete;
  SteppedRead& operator=(const SteppedRead&) = delete;

  // Runs every step, arming allocation failure `n` around `armed`. True when
  // the armed step succeeded (and so everything after it must have).
  bool run(ReadStep armed, int n) {
    for (int k = 0; k < static_cast<int>(ReadStep::count); ++k) {
      auto step = static_cast<ReadStep>(k);
      if (step == armed) mus_arm_allocation_failure(n);
      bool ok = perform(step);
      if (step == armed) mus_disarm_allocation_failure();
      if (!ok) {
        EXPECT_STREQ(step_name(step), step_name(armed)) << "a step failed with memory to spare";
        return false;
      }
    }
    EXPECT_EQ(offset_, expected_.size() / 2 - (expected_.size() / 2) % 2 + read_block_bytes / 2);
    return true;
  }

 private:
  bool perform(ReadStep step) {
    switch (step) {
      case ReadStep::fileInfo: {
        ResultCode result = provider_.GetFileInfo(path_.c_str(), &record_, &info_);
        if (result != ResultOk) {
          EXPECT_EQ(result, ResultFailed);
        }
        return result == ResultOk;
      }
      case ReadStep::createReader: {
        ResultCode result = provider_.CreateReader(&record_, &reader_);
        if (result != ResultOk) {
          EXPECT_EQ(result, ResultFailed);
        }
        return result == ResultOk;
      }
      case ReadStep::open: {
        ResultCode result = reader_->Open(path_.c_str());
        if (result != ResultOk) {
          EXPECT_EQ(result, ResultFailed);
        }
        return result == ResultOk;
      }
      case ReadStep::firstRead:
        return read_to_end();
      case ReadStep::setPosition:
        offset_ = expected_.size() / 2 - (expected_.size() / 2) % 2;
        return reader_->SetPosition(0.5) == ResultOk;
      default: {
        int got = checked_read(*reader_, expected_, offset_);
        if (got > 0) offset_ += static_cast<std::size_t>(got);
        return got > 0;
      }
    }
  }

  bool read_to_end() {
    while (offset_ < expected_.size()) {
      int got = checked_read(*reader_, expected_, offset_);
      if (got <= 0) return false;
      offset_ += static_cast<std::size_t>(got);
    }
    return true;
  }

  StreamProvider& provider_;
  const std::string& path_;
  const std::vector<std::int16_t>& expected_;
  FormatRecord record_{};
  FileInfoRecord info_{};
  ReaderStream* reader_ = nullptr;
  std::size_t offset_ = 0;
};

class AllocationSteps : public robustness::InitialisedLibrary {};

TEST_F(AllocationSteps, ReadingDefersNoFailure) {
  std::vector<std::int16_t> signal = robustness::test_signal(signal_frames);
  for (const ProviderKind& kind : provider_kinds) {
    SCOPED_TRACE(kind.name);
    fixture::TempDir dir;
    auto provider = robustness::make_provider(kind);
    std::string path = dir.file(std::string("steps.") + kind.extension);
    ASSERT_TRUE(fixture::write_through(*provider, stereo_record(kind, mus_bshort), signal, path));
    int descriptors = robustness::open_descriptor_count();
    for (int k = 0; k < static_cast<int>(ReadStep::count); ++k) {
      auto armed = static_cast<ReadStep>(k);
      SCOPED_TRACE(step_name(armed));
      // Each step in turn meets a table that holds no entry for the path.
      discard_entry(path.c_str());
      robustness::sweep_allocations_in_step(
          [&](int n) {
            bool ok = SteppedRead(*provider, path, signal).run(armed, n);
            EXPECT_EQ(robustness::open_descriptor_count(), descriptors);
            robustness::expect_no_descriptor_registered();
            return ok;
          },
          [&](int) {
            robustness::expect_sound_table_sound(path);
            EXPECT_EQ(mus_sound_samples(path.c_str()), 2 * signal_frames);
            discard_entry(path.c_str());
          });
    }
  }
}

}  // namespace
