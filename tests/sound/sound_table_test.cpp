// The sound-file table: facts cached per path and checked against the file's
// modification time, the raw-file refresh, slot growth and reuse, and the
// failure paths (unreadable files, allocation failures).
#include "sound/sound_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "errors/alloc.h"
#include "errors/errors.h"
#include "headers/header_type.h"
#include "headers/headers.h"
#include "io/io.h"
#include "io/os_calls.h"
#include "platform/files.h"
#include "sound/sound.h"
#include "support/bytes.h"
#include "support/reports.h"
#include "support/sound_files.h"

namespace {

using fixture::Bytes;

constexpr long some_time = 1'000'000'000;  // a fixed modification time, in seconds

Bytes stereo_aiff(std::uint32_t frames) {
  return fixture::aiff_file(2, frames, 16, 44100, Bytes{}.zeros(frames * 4));
}

class SoundTable : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(initialize_sound_layer(), 0); }
  fixture::TempDir dir;
};

TEST_F(SoundTable, QueriesOfAnUnchangedFileAnswerFromOneEntry) {
  std::string path = dir.write("tone.aif", stereo_aiff(10));
  EXPECT_EQ(mus_sound_chans(path.c_str()), 2);
  const SoundFileEntry* entry = sound_table_find(path.c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(mus_sound_srate(path.c_str()), 44100);
  EXPECT_EQ(sound_table_find(path.c_str()), entry);
  EXPECT_EQ(sound_table_entry_at(entry->table_index), entry);
  EXPECT_EQ(entry->header_bytes, 54);  // all of the header, up to the samples
}

// Whatever replaced or rewrote a file, the next question answers for the
// file as it is now: new contents of the same length under the old
// modification time, written in place or renamed over the old file, and a
// header rewritten in place whose status the table is made to take for the
// old one (as when the rewrite falls within one tick of the clock).
enum class Change { in_place_same_stamp, renamed_same_stamp, header_only };

class SoundTableChange : public SoundTable, public ::testing::WithParamInterface<Change> {};

TEST_P(SoundTableChange, TheNextQuestionSeesTheNewFile) {
  std::string path = dir.write("changed.aif", stereo_aiff(10));
  ASSERT_TRUE(fixture::set_modification_time(path, some_time, 500));
  ASSERT_EQ(mus_sound_chans(path.c_str()), 2);
  Bytes replacement = fixture::aiff_file(1, 20, 16, 22050, Bytes{}.zeros(40));
  switch (GetParam()) {
    case Change::in_place_same_stamp:
      dir.write("changed.aif", replacement);
      ASSERT_TRUE(fixture::set_modification_time(path, some_time, 500));
      break;
    case Change::renamed_same_stamp: {
      std::string fresh = dir.write("fresh.aif", replacement);
      ASSERT_TRUE(fixture::set_modification_time(fresh, some_time, 500));
      ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
      break;
    }
    case Change::header_only: {
      dir.write("changed.aif", replacement);
      platform::FileStatus now;
      ASSERT_EQ(platform::path_status(path.c_str(), &now), 0);
      auto* held = const_cast<SoundFileEntry*>(sound_table_find(path.c_str()));
      ASSERT_NE(held, nullptr);
      held->identity = now;
      break;
    }
  }
  EXPECT_EQ(mus_sound_chans(path.c_str()), 1);
  EXPECT_EQ(mus_sound_srate(path.c_str()), 22050);
  EXPECT_EQ(mus_sound_samples(path.c_str()), 20);
}

INSTANTIATE_TEST_SUITE_P(Changes, SoundTableChange,
                         ::testing::Values(Change::in_place_same_stamp, Change::renamed_same_stamp,
                                           Change::header_only));

// The header is walked from one read of the file's first 4096 bytes where it
// lies within them, and from the file past them: a chunk before COMM pushes
// COMM across that boundary or wholly past it. A later rewrite of COMM in
// place, under a status the table takes for the old one, is still seen: the
// digest covers the header past the first read too.
class SoundTableLongHeader : public SoundTable, public ::testing::WithParamInterface<std::size_t> {};

Bytes aiff_after_chunk(std::size_t before_comm, std::uint32_t chans, std::uint32_t frames) {
  Bytes chunks;
  chunks.append(fixture::chunk("APPL", Bytes{}.fill(before_comm, 0x41)))
      .append(fixture::comm_chunk(chans, frames, 16, 8000))
      .append(fixture::ssnd_chunk(Bytes{}.zeros(80)));
  return fixture::container("FORM", "AIFF", chunks);
}

TEST_P(SoundTableLongHeader, FactsAndDigestReachPastTheFirstRead) {
  std::size_t before_comm = GetParam();
  Bytes file = aiff_after_chunk(before_comm, 2, 20);
  std::string path = dir.write("long.aif", file);
  EXPECT_EQ(mus_sound_chans(path.c_str()), 2);
  EXPECT_EQ(mus_sound_samples(path.c_str()), 40);
  std::int64_t data_location = static_cast<std::int64_t>(file.size()) - 80;
  EXPECT_EQ(mus_sound_data_location(path.c_str()), data_location);
  const SoundFileEntry* entry = sound_table_find(path.c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->header_bytes, data_location);

  dir.write("long.aif", aiff_after_chunk(before_comm, 1, 40));
  platform::FileStatus now;
  ASSERT_EQ(platform::path_status(path.c_str(), &now), 0);
  const_cast<SoundFileEntry*>(entry)->identity = now;
  EXPECT_EQ(mus_sound_chans(path.c_str()), 1);
  EXPECT_EQ(mus_sound_samples(path.c_str()), 40);
}

// The first read holds 4096 bytes; COMM (26 bytes) starts at 20 + the APPL
// chunk's content: well within it, ending at its end, across it, starting
// at its end, and past it.
INSTANTIATE_TEST_SUITE_P(Boundaries, SoundTableLongHeader, ::testing::Values(100, 4050, 4060, 4076, 6000));

// Anything but a regular file is refused at once, without waiting for a
// writer of a pipe: a folder and a named pipe nobody writes.
TEST_F(SoundTable, OnlyRegularFilesAreOpened) {
  std::string pipe = dir.file("pipe.aif");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, dir.path()}) {
    fixture::ReportCapture reports;
    EXPECT_EQ(mus_sound_chans(path.c_str()), -1);
    char comment[8];
    EXPECT_EQ(mus_sound_comment(path.c_str(), comment, sizeof comment), -1);
    EXPECT_EQ(mus_sound_open_input(path.c_str()), -1);
    EXPECT_NE(reports.last_text().find("can't open " + path + ": not a regular file"), std::string::npos)
        << reports.last_text();
    EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
  }
}

TEST_F(SoundTable, EveryQueryAnswersFromTheEntry) {
  std::string path = dir.write("facts.aif", stereo_aiff(1000));
  EXPECT_EQ(mus_sound_samples(path.c_str()), 2000);
  EXPECT_EQ(mus_sound_chans(path.c_str()), 2);
  EXPECT_EQ(mus_sound_srate(path.c_str()), 44100);
  EXPECT_EQ(mus_sound_header_type(path.c_str()), mus_aiff);
  EXPECT_EQ(mus_sound_data_format(path.c_str()), mus_bshort);
  EXPECT_EQ(mus_sound_data_location(path.c_str()), 54);
  EXPECT_EQ(mus_sound_length(path.c_str()), 54 + 4000);
  EXPECT_FLOAT_EQ(mus_sound_duration(path.c_str()), 1000.0f / 44100.0f);
  const SoundFileEntry* entry = sound_table_find(path.c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->datum_size, 2);
}

TEST_F(SoundTable, RawFileEntryIsRefreshedInPlace) {
  std::string path = dir.write("noise.raw", Bytes{}.fill(100, 'x'));
  ASSERT_TRUE(fixture::set_modification_time(path, some_time));
  ASSERT_EQ(mus_sound_header_type(path.c_str()), mus_raw);
  EXPECT_EQ(mus_sound_samples(path.c_str()), 50);
  const SoundFileEntry* before = sound_table_find(path.c_str());
  ASSERT_NE(before, nullptr);
  int slot = before->table_index;

  dir.write("noise.raw", Bytes{}.fill(301, 'x'));
  ASSERT_TRUE(fixture::set_modification_time(path, some_time + 5));
  EXPECT_EQ(mus_sound_length(path.c_str()), 301);
  // The length over the bytes per sample; the data location (0) is not subtracted.
  EXPECT_EQ(mus_sound_samples(path.c_str()), 150);
  const SoundFileEntry* after = sound_table_find(path.c_str());
  EXPECT_EQ(after, before);
  EXPECT_EQ(after->table_index, slot);
}

TEST_F(SoundTable, PathsDifferingInCaseAreDifferentEntries) {
  std::string lower = dir.write("case.aif", stereo_aiff(4));
  std::string upper = dir.write("CASE.aif", stereo_aiff(8));
  EXPECT_EQ(mus_sound_samples(lower.c_str()), 8);
  EXPECT_EQ(mus_sound_samples(upper.c_str()), 16);
  const SoundFileEntry* a = sound_table_find(lower.c_str());
  const SoundFileEntry* b = sound_table_find(upper.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->table_index, b->table_index);
}

TEST_F(SoundTable, NegativeHeaderFieldsAreStoredAsZero) {
  // COMM: -2 channels and a rate of -8000 Hz.
  std::string path =
      dir.write("negative.aif", fixture::aiff_file(0xFFFE, 10, 16, -8000.0, Bytes{}.zeros(40)));
  EXPECT_EQ(mus_sound_chans(path.c_str()), 0);
  EXPECT_EQ(mus_sound_srate(path.c_str()), 0);
  EXPECT_EQ(mus_sound_samples(path.c_str()), 0);
  // No channels and no rate: no duration rather than a division by zero.
  EXPECT_EQ(mus_sound_duration(path.c_str()), 0.0f);
}

TEST_F(SoundTable, UnreadablePathGivesMinusOneEverywhereAndNoEntry) {
  std::string path = dir.file("missing.aif");
  EXPECT_EQ(mus_sound_samples(path.c_str()), -1);
  EXPECT_EQ(mus_sound_chans(path.c_str()), -1);
  EXPECT_EQ(mus_sound_srate(path.c_str()), -1);
  EXPECT_EQ(mus_sound_header_type(path.c_str()), -1);
  EXPECT_EQ(mus_sound_data_format(path.c_str()), -1);
  EXPECT_EQ(mus_sound_length(path.c_str()), -1);
  EXPECT_EQ(mus_sound_data_location(path.c_str()), -1);
  EXPECT_EQ(mus_sound_duration(path.c_str()), -1.0f);
  EXPECT_EQ(mus_sound_chans(nullptr), -1);
  EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
}

TEST_F(SoundTable, QueryReportsReachStandardErrorWithoutANewline) {
  std::string path = dir.file("absent.aif");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(mus_sound_chans(path.c_str()), -1);
  std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(text.find("can't read header of " + path), std::string::npos) << text;
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
}

// The descriptor number the next open would get: equal before and after an
// operation when that operation left no descriptor open.
int next_descriptor() {
  int probe = dup(0);
  close(probe);
  return probe;
}

TEST_F(SoundTable, OpenInputOfUnreadableFilesReportsOnceAndLeavesNothingOpen) {
  std::string missing = dir.file("missing.aif");
  std::string empty = dir.write("empty.aif", Bytes{});
  for (const std::string& path : {missing, empty}) {
    int free_before = next_descriptor();
    fixture::ReportCapture reports;
    EXPECT_EQ(mus_sound_open_input(path.c_str()), -1);
    int cant_open = 0;
    for (const fixture::Report& report : reports.all()) cant_open += report.code == mus_cant_open_file;
    EXPECT_EQ(cant_open, 1) << path;
    EXPECT_EQ(reports.last_code(), mus_cant_open_file);
    EXPECT_EQ(reports.last_text().rfind("can't open " + path + ": ", 0), 0u) << reports.last_text();
    EXPECT_EQ(next_descriptor(), free_before) << path;
    EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
  }
}

TEST_F(SoundTable, OpenInputOfNoPathTouchesNoDescriptor) {
  // Descriptor 0 is open during the call (standard input, or /dev/null put
  // there): no path must not be taken for it, read from or closed.
  int own = fcntl(0, F_GETFD) == -1 ? open("/dev/null", O_RDONLY) : -1;
  ASSERT_NE(fcntl(0, F_GETFD), -1);
  fixture::ReportCapture reports;
  EXPECT_EQ(mus_sound_open_input(nullptr), -1);
  EXPECT_NE(fcntl(0, F_GETFD), -1) << "descriptor 0 was closed";
  EXPECT_EQ(mus_file_entry(0), nullptr);
  EXPECT_EQ(reports.last_text().rfind("can't open (null): ", 0), 0u) << reports.last_text();
  if (own == 0) close(own);
}

TEST_F(SoundTable, OpenInputRegistersTheDescriptorAtTheFirstSample) {
  std::string path =
      dir.write("open.aif", fixture::aiff_file(2, 2, 16, 8000, fixture::be16_samples({1, -1, 2, -2})));
  int fd = mus_sound_open_input(path.c_str());
  ASSERT_GE(fd, 0);
  const FileDescriptorEntry* registered = mus_file_entry(fd);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(registered->data_format, mus_bshort);
  EXPECT_EQ(registered->data_location, 54);
  EXPECT_EQ(registered->chans, 2);
  EXPECT_EQ(registered->header_type, mus_aiff);
  mus_sample_t left[2] = {}, right[2] = {};
  mus_sample_t* channels[2] = {left, right};
  EXPECT_EQ(mus_file_read_samples(fd, 0, 2, 2, channels), 2);
  EXPECT_EQ(left[0], 256);
  EXPECT_EQ(right[1], -512);
  EXPECT_EQ(mus_sound_close_input(fd), 0);
  EXPECT_EQ(mus_file_entry(fd), nullptr);
}

// The table's reads at an offset (of a file's start and of the header bytes
// its digest covers), interrupted every other time or failing with EIO; both
// give up after 100 calls, so that a reader that kept asking ends.
int reads_at = 0;
std::int64_t every_other_read_interrupted(int descriptor, void* bytes, std::size_t count,
                                          std::int64_t offset) {
  if (++reads_at > 100) return 0;
  if (reads_at % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  return pread(descriptor, bytes, count, offset);
}
std::int64_t failing_read(int, void*, std::size_t, std::int64_t) {
  if (++reads_at > 100) return 0;
  errno = EIO;
  return -1;
}

// A read interrupted, then one that gives part of the start, then the end
// of the file (as when the file was cut short after its status was taken):
// the start read ends there, not asking again and again.
std::int64_t interrupted_then_ended(int descriptor, void* bytes, std::size_t count, std::int64_t offset) {
  ++reads_at;
  if (reads_at > 100) {
    errno = EIO;
    return -1;
  }
  if (reads_at == 1) {
    errno = EINTR;
    return -1;
  }
  if (reads_at == 2) return pread(descriptor, bytes, count < 20 ? count : 20, offset);
  return 0;
}

TEST_F(SoundTable, StartReadEndsWhereTheFileEnds) {
  std::string path = dir.write("cut.aif", stereo_aiff(10));
  reads_at = 0;
  mus_read_at_function_t previous = mus_set_read_at_function(interrupted_then_ended);
  mus_sound_chans(path.c_str());
  mus_set_read_at_function(previous);
  EXPECT_LT(reads_at, 100);
}

// An interrupted read is made again: the entry is made, and the next
// question finds it unchanged (its digest read again, interrupted too).
TEST_F(SoundTable, InterruptedReadsAreMadeAgain) {
  std::string path = dir.write("interrupted.aif", stereo_aiff(10));
  reads_at = 0;
  mus_read_at_function_t previous = mus_set_read_at_function(every_other_read_interrupted);
  int chans = mus_sound_chans(path.c_str());
  const SoundFileEntry* entry = sound_table_find(path.c_str());
  int reads_for_the_entry = reads_at;
  int srate = mus_sound_srate(path.c_str());
  const SoundFileEntry* found = sound_table_find(path.c_str());
  mus_set_read_at_function(previous);
  EXPECT_EQ(chans, 2);
  EXPECT_EQ(srate, 44100);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(found, entry);  // the same entry, not one made again
  EXPECT_GE(reads_for_the_entry, 2);
  EXPECT_GT(reads_at, reads_for_the_entry);
}

// Reads of the start and of the digest that fail: the header read another
// way cannot be checked against the file's bytes, so the question gets no
// answer (with a report) and no entry is kept, and no read is tried again
// and again.
TEST_F(SoundTable, FailedReadsKeepNoEntry) {
  std::string path = dir.write("unreadable.aif", stereo_aiff(10));
  reads_at = 0;
  mus_read_at_function_t previous = mus_set_read_at_function(failing_read);
  int chans = mus_sound_chans(path.c_str());
  mus_set_read_at_function(previous);
  EXPECT_EQ(chans, -1);
  EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
  EXPECT_LE(reads_at, 8);  // the start and the digest, for each of the header's reads
}

std::int64_t first_read_failing(int descriptor, void* bytes, std::size_t count, std::int64_t offset) {
  if (++reads_at == 1) {
    errno = EIO;
    return -1;
  }
  return pread(descriptor, bytes, count, offset);
}

// A read of the start that fails once: the header read another way makes
// an entry whose digest is that of the file's own bytes, so that the next
// question finds it unchanged. (A NIST file read first leaves other bytes
// where the start is read.)
TEST_F(SoundTable, EntryAfterAFailedStartReadIsFoundAgain) {
  std::string other = dir.write("other.nist", fixture::nist_file(1, 8000, 2, "10", 1, Bytes{}.zeros(2)));
  std::string path = dir.write("start.aif", stereo_aiff(10));
  mus_sound_chans(other.c_str());
  reads_at = 0;
  mus_read_at_function_t previous = mus_set_read_at_function(first_read_failing);
  int chans = mus_sound_chans(path.c_str());
  mus_set_read_at_function(previous);
  EXPECT_EQ(chans, 2);
  const SoundFileEntry* entry = sound_table_find(path.c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(mus_sound_srate(path.c_str()), 44100);
  EXPECT_EQ(sound_table_find(path.c_str()), entry);
}

TEST_F(SoundTable, DiscardEntry) {
  std::string path = dir.write("discard.aif", stereo_aiff(2));
  ASSERT_EQ(mus_sound_chans(path.c_str()), 2);
  int slots = sound_table_slot_count();
  EXPECT_EQ(discard_entry(path.c_str()), 0);
  EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
  EXPECT_EQ(discard_entry(path.c_str()), -1);
  EXPECT_EQ(discard_entry(nullptr), -1);
  EXPECT_EQ(sound_table_slot_count(), slots);
}

// The index beside the slots finds every held name after it has grown and
// after removals in any order, and never a released one.
TEST_F(SoundTable, EveryHeldNameIsFoundAfterGrowthAndRemovals) {
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) {
    paths.push_back(dir.write("many" + std::to_string(i) + ".aif", stereo_aiff(1)));
    ASSERT_EQ(mus_sound_chans(paths.back().c_str()), 2);
  }
  auto released = [](int i) { return i % 3 == 0 || i % 7 == 2; };
  for (int i = 299; i >= 0; --i) {
    if (i % 3 == 0) {
      ASSERT_EQ(discard_entry(paths[i].c_str()), 0);
    }
  }
  for (int i = 0; i < 300; ++i) {
    if (i % 7 == 2 && i % 3 != 0) {
      ASSERT_EQ(discard_entry(paths[i].c_str()), 0);
    }
  }
  for (int i = 0; i < 300; ++i) {
    const SoundFileEntry* entry = sound_table_find(paths[i].c_str());
    if (released(i)) {
      EXPECT_EQ(entry, nullptr) << i;
      continue;
    }
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(sound_table_entry_at(entry->table_index), entry);
    EXPECT_EQ(paths[i], entry->name);
  }
  for (int i = 0; i < 300; ++i) {
    if (released(i)) {
      EXPECT_EQ(mus_sound_srate(paths[i].c_str()), 44100) << i;
    }
  }
  for (const std::string& path : paths) EXPECT_NE(sound_table_find(path.c_str()), nullptr);
  for (const std::string& path : paths) discard_entry(path.c_str());
}

TEST_F(SoundTable, AllocationFailureLeavesNoPartialEntry) {
  std::string path = dir.write("memory.aif", stereo_aiff(2));
  int failures = 0;
  for (int countdown = 0; countdown < 16; ++countdown) {
    mus_arm_allocation_failure(countdown);
    int chans = mus_sound_chans(path.c_str());
    mus_disarm_allocation_failure();
    if (chans == 2) break;
    ++failures;
    EXPECT_EQ(chans, -1);
    EXPECT_EQ(sound_table_find(path.c_str()), nullptr) << "countdown " << countdown;
  }
  EXPECT_GE(failures, 2);  // at least the entry and its name
  EXPECT_EQ(mus_sound_chans(path.c_str()), 2);
}

// ---- In a fresh process: the table and the initialisation start unused --------

// gtest runs the body in a new copy of this program that runs only this test,
// so module-wide state starts as at load. The body exits 0 when all holds.
void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::exit(1);
}

class FreshSoundTableDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  fixture::TempDir dir;
};

TEST_F(FreshSoundTableDeathTest, TableGrowsBySixteenAndReusesTheLowestSlot) {
  EXPECT_EXIT(
      {
        std::vector<std::string> paths;
        for (int i = 0; i < 18; ++i)
          paths.push_back(dir.write("f" + std::to_string(i) + ".aif", stereo_aiff(1)));
        require(sound_table_slot_count() == 0, "no slots before the first entry");
        require(mus_sound_chans(paths[0].c_str()) == 2, "first entry");
        require(sound_table_slot_count() == 16, "first entry makes 16 slots");
        require(sound_table_find(paths[0].c_str())->table_index == 0, "first entry takes slot 0");
        for (int i = 1; i < 16; ++i) mus_sound_chans(paths[i].c_str());
        require(sound_table_slot_count() == 16, "16 entries fit 16 slots");
        mus_sound_chans(paths[16].c_str());
        require(sound_table_slot_count() == 32, "17th entry grows to 32");
        require(sound_table_find(paths[16].c_str())->table_index == 16, "17th entry takes slot 16");
        require(discard_entry(paths[5].c_str()) == 0 && discard_entry(paths[3].c_str()) == 0, "discard two");
        require(sound_table_entry_at(3) == nullptr && sound_table_entry_at(5) == nullptr, "slots emptied");
        mus_sound_chans(paths[17].c_str());
        require(sound_table_find(paths[17].c_str())->table_index == 3,
                "next entry takes the lowest empty slot");
        // A re-read entry keeps its slot only when that slot is the lowest empty one.
        require(fixture::set_modification_time(paths[1], some_time), "new time");
        mus_sound_chans(paths[1].c_str());
        require(sound_table_find(paths[1].c_str())->table_index == 1, "re-read entry keeps slot 1");
        require(fixture::set_modification_time(paths[6], some_time), "new time");
        mus_sound_chans(paths[6].c_str());
        require(sound_table_find(paths[6].c_str())->table_index == 5, "re-read entry moves to slot 5");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Emptied slots are filled lowest first, slot 0 and the last slot among
// them, and two neighbours one after the other; the table grows only when
// none is empty.
void fill_emptied_slots(const fixture::TempDir& dir) {
  std::vector<std::string> paths;
  for (int i = 0; i < 21; ++i) paths.push_back(dir.write("f" + std::to_string(i) + ".aif", stereo_aiff(1)));
  for (int i = 0; i < 16; ++i) mus_sound_chans(paths[i].c_str());
  require(sound_table_slot_count() == 16, "16 entries in 16 slots");
  for (int emptied : {15, 8, 0, 7}) require(discard_entry(paths[emptied].c_str()) == 0, "discard");
  const int expected_slots[] = {0, 7, 8, 15};
  for (int i = 0; i < 4; ++i) {
    mus_sound_chans(paths[16 + i].c_str());
    require(sound_table_find(paths[16 + i].c_str())->table_index == expected_slots[i],
            "the lowest empty slot");
    require(sound_table_slot_count() == 16, "no growth while a slot is empty");
  }
  mus_sound_chans(paths[20].c_str());
  require(sound_table_slot_count() == 32, "a full table grows");
  require(sound_table_find(paths[20].c_str())->table_index == 16, "the first added slot");
}

TEST_F(FreshSoundTableDeathTest, EmptiedSlotsAreFilledLowestFirstBeforeTheTableGrows) {
  EXPECT_EXIT(
      {
        fill_emptied_slots(dir);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The library's first start-up raced by two threads: both find it started
// and get their answers, and it was started once.
void race_the_first_start_up(const fixture::TempDir& dir) {
  std::string path = dir.write("first.aif", stereo_aiff(3));
  require(!sound_layer_ready(), "not started before the race");
  std::atomic<bool> go{false};
  int started[2] = {-1, -1};
  int chans[2] = {-1, -1};
  auto work = [&](int t) {
    while (!go.load()) std::this_thread::yield();
    started[t] = initialize_sound_layer();
    chans[t] = mus_sound_chans(path.c_str());
  };
  std::thread first(work, 0), second(work, 1);
  go.store(true);
  first.join();
  second.join();
  require(started[0] == 0 && started[1] == 0, "both threads find the library started");
  require(chans[0] == 2 && chans[1] == 2, "both threads get the answer");
  require(sound_layer_ready() && mus_error_buffer() != nullptr, "started, with its message buffer");
  require(sound_table_slot_count() == 16 && sound_table_find(path.c_str())->table_index == 0, "one entry");
}

TEST_F(FreshSoundTableDeathTest, FirstStartUpRacedByTwoThreads) {
  EXPECT_EXIT(
      {
        race_the_first_start_up(dir);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A first start-up that fails while a second thread starts the library
// too: the second thread waits for that attempt and gets its failure, for
// the start-up is attempted once. Started alongside, the second attempt
// would succeed and the first's clean-up then release the message buffer
// under it, leaving a library that one thread was told is started and that
// is not. The first attempt's header state fails (its allocation refused);
// its report lets the second thread in, with allocation working again, and
// waits a moment for it to finish, which it can only do without waiting
// for the first.
std::atomic<bool> second_may_start{false};
std::atomic<bool> second_finished{false};

// The first thread's report handler (each thread has its own).
int let_the_second_in(int, const char*) {
  if (second_may_start.load()) return 0;
  mus_disarm_allocation_failure();
  second_may_start.store(true);
  for (int i = 0; i < 50 && !second_finished.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

void fail_the_first_start_up_during_a_second(const fixture::TempDir& dir) {
  std::string path = dir.write("first.aif", stereo_aiff(3));
  require(!sound_layer_ready(), "not started before the race");
  int started[2] = {0, 0};
  std::thread second([&] {
    while (!second_may_start.load()) std::this_thread::yield();
    started[1] = initialize_sound_layer();
    second_finished.store(true);
  });
  std::thread first([&] {
    mus_set_error_handler(let_the_second_in);
    mus_arm_allocation_failure(1);  // the message buffer, then no header state
    started[0] = initialize_sound_layer();
    mus_disarm_allocation_failure();
  });
  first.join();
  second_may_start.store(true);  // should the first attempt not have reported
  second.join();
  require(started[0] == -1, "the first attempt fails");
  require(started[1] == -1, "the second thread gets the first attempt's failure");
  require(!sound_layer_ready() && mus_error_buffer() == nullptr, "not started, no message buffer");
  require(initialize_sound_layer() == -1 && mus_sound_chans(path.c_str()) == -1, "not attempted again");
}

TEST_F(FreshSoundTableDeathTest, FailedFirstStartUpIsTheSecondThreadsAnswerToo) {
  EXPECT_EXIT(
      {
        fail_the_first_start_up_during_a_second(dir);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A host that closed its standard input gets descriptor 0 for the next file
// it opens: a file opened there reads, and a header is written there, like
// any other.
TEST_F(FreshSoundTableDeathTest, FileOpenedAsDescriptorZero) {
  EXPECT_EXIT(
      {
        std::string path = dir.write("zero.aif", stereo_aiff(3));
        std::string written = dir.file("zero.snd");
        require(initialize_sound_layer() == 0, "initialised");
        close(0);
        require(mus_sound_chans(path.c_str()) == 2, "facts read through descriptor 0");
        require(read_header_from_path(path.c_str()) == 0 && mus_header_chans() == 2, "header read");
        require(write_header_to_path(written.c_str(), mus_next, 8000, 1, 0, 10, mus_bshort) == 0, "written");
        int descriptor = mus_sound_open_input(path.c_str());
        require(descriptor == 0, "opened as descriptor 0");
        require(mus_sound_close_input(descriptor) == 0, "closed");
        require(mus_sound_chans(written.c_str()) == 1, "the written header reads");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The table released (as the module is) holds nothing and starts again
// from no slots, slot 0 first.
TEST_F(FreshSoundTableDeathTest, ReleasedTableStartsAgainFromNoSlots) {
  EXPECT_EXIT(
      {
        std::vector<std::string> paths;
        for (int i = 0; i < 17; ++i)
          paths.push_back(dir.write("f" + std::to_string(i) + ".aif", stereo_aiff(1)));
        for (const std::string& path : paths) require(mus_sound_chans(path.c_str()) == 2, "entry made");
        require(sound_table_slot_count() == 32, "two growths");
        release_sound_table();
        require(sound_table_slot_count() == 0 && sound_table_entry_at(0) == nullptr, "no slots");
        require(sound_table_find(paths[16].c_str()) == nullptr, "no entry in the index");
        require(mus_sound_chans(paths[16].c_str()) == 2, "read again");
        require(sound_table_slot_count() == 16 && sound_table_find(paths[16].c_str())->table_index == 0,
                "slot 0 of 16");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Releasing the table gives back every entry, slot 0's too: filling and
// releasing it again leaves the heap's bytes in use where they were. The
// count is exact only with the C library's per-thread cache of freed blocks
// off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, which CTest sets for
// this test's own entry); the sanitizer builds' heaps are not counted there,
// and their leak check sees the same fault.
TEST_F(FreshSoundTableDeathTest, ReleasedTableGivesBackEveryEntry) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables == nullptr || std::strstr(tunables, "glibc.malloc.tcache_count=0") == nullptr)
    GTEST_SKIP() << "needs GLIBC_TUNABLES=glibc.malloc.tcache_count=0";
  EXPECT_EXIT(
      {
        std::vector<std::string> paths;
        for (int i = 0; i < 17; ++i)
          paths.push_back(dir.write("f" + std::to_string(i) + ".aif", stereo_aiff(1)));
        auto fill_and_release = [&] {
          for (const std::string& path : paths) require(mus_sound_chans(path.c_str()) == 2, "entry made");
          release_sound_table();
          return mallinfo2().uordblks;
        };
        std::size_t first = fill_and_release();
        require(fill_and_release() == first && fill_and_release() == first, "no bytes kept by a release");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshSoundTableDeathTest, FailedSlotGrowthLeavesNoEntry) {
  EXPECT_EXIT(
      {
        std::string path = dir.write("grow.aif", stereo_aiff(1));
        require(initialize_sound_layer() == 0, "initialised");
        for (int countdown = 0; countdown < 16; ++countdown) {
          mus_arm_allocation_failure(countdown);
          int chans = mus_sound_chans(path.c_str());
          mus_disarm_allocation_failure();
          if (chans == 2) break;
          require(sound_table_find(path.c_str()) == nullptr, "no partial entry");
          for (int slot = 0; slot < sound_table_slot_count(); ++slot)
            require(sound_table_entry_at(slot) == nullptr, "all slots empty");
        }
        require(mus_sound_chans(path.c_str()) == 2, "then the entry is made");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshSoundTableDeathTest, FailedMessageBufferMakesInitialisationFailOnce) {
  EXPECT_EXIT(
      {
        std::string path = dir.write("init.aif", stereo_aiff(1));
        mus_arm_allocation_failure(0);
        require(initialize_sound_layer() == -1, "no message buffer");
        mus_disarm_allocation_failure();
        require(mus_error_buffer() == nullptr, "no buffer");
        require(initialize_sound_layer() == -1, "not attempted again");
        require(mus_sound_chans(path.c_str()) == -1, "no header read without the layer");
        require(mus_sound_open_input(path.c_str()) == -1, "no open without the layer");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FreshSoundTableDeathTest, FailedHeaderStateReleasesTheMessageBuffer) {
  EXPECT_EXIT(
      {
        std::string path = dir.write("init.aif", stereo_aiff(1));
        mus_arm_allocation_failure(1);  // the buffer is had, the header state is not
        require(initialize_sound_layer() == -1, "no header state");
        mus_disarm_allocation_failure();
        require(mus_error_buffer() == nullptr, "buffer released");
        // Reports after the failure format into a buffer of their own.
        require(mus_sound_open_input(path.c_str()) == -1, "no open without the layer");
        require(std::string(mus_last_error_text()).find("can't open") != std::string::npos, "reported");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Nothing of one header read is taken for a fact of the next: an AIFF file's
// text chunk, then a Sun file whose samples start right after its 24-byte
// header (so it has no annotation), read in a row by one thread.
TEST(HeaderFactsStartFromNothing, ACommentDoesNotLeakIntoTheNextFile) {
  ASSERT_EQ(initialize_sound_layer(), 0);
  fixture::TempDir dir;
  std::string aiff =
      dir.write("st16.aiff", fixture::aiff_file(1, 4, 16, 8000, Bytes{}.zeros(8),
                                                fixture::chunk("ANNO", Bytes{}.text("sixteen bytes!!!"))));
  std::string sun = dir.write(
      "noanno.au", Bytes{}.text(".snd").be32(24).be32(32).be32(3).be32(8000).be32(1).fill(32, 0x41));
  char text[64];
  EXPECT_EQ(mus_sound_comment(aiff.c_str(), text, sizeof text), 16);
  EXPECT_STREQ(text, "sixteen bytes!!!");
  EXPECT_EQ(mus_sound_comment(sun.c_str(), text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(mus_header_aux_comment_start(0), 0);
  EXPECT_EQ(mus_sound_samples(sun.c_str()), 16);
}

}  // namespace
