// The header writers and the size update when the system's calls go wrong:
// writes that write less than asked, nothing, or fail; a close that fails;
// seeks that fail. A short write is completed, an interrupted one made
// again, and every failure is reported once, with nothing written where it
// does not belong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "io/os_calls.h"
#include "support/bytes.h"
#include "support/reports.h"

namespace {

// A comment that takes the AIFC and Sun/NeXT headers past the 256-byte
// header buffer, so that they go out in several writes.
const std::string long_comment(300, 'c');

// The calls the faulty functions below have seen since the last reset.
int calls = 0;

// After this many calls every faulty function gives up with EIO, so that a
// writer that kept asking would end instead of hanging the test.
constexpr int most_calls = 1000;

ssize_t gave_up() {
  errno = EIO;
  return -1;
}

ssize_t seven_bytes_at_a_time(int descriptor, const void* bytes, std::size_t count) {
  if (++calls > most_calls) return gave_up();
  return write(descriptor, bytes, count < 7 ? count : 7);
}

ssize_t every_other_interrupted(int descriptor, const void* bytes, std::size_t count) {
  if (++calls > most_calls) return gave_up();
  if (calls % 2 == 1) {
    errno = EINTR;
    return -1;
  }
  return write(descriptor, bytes, count);
}

ssize_t writes_nothing(int, const void*, std::size_t) {
  if (++calls > most_calls) return gave_up();
  return 0;
}

ssize_t disk_full(int, const void*, std::size_t) {
  if (++calls > most_calls) return gave_up();
  errno = ENOSPC;
  return -1;
}

struct Written {
  int result = 0;
  std::vector<std::uint8_t> bytes;
  fixture::ReportCapture reports;
};

// The header of `header_type` for 100 samples written into a new file
// through `write_function` (null: the system's write).
void write_through(int header_type, mus_write_function_t write_function, Written* written) {
  fixture::TempDir dir;
  std::string path = dir.file("header");
  int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(descriptor, 0);
  calls = 0;
  mus_write_function_t previous = mus_set_write_function(write_function);
  written->result = write_header_to_descriptor(descriptor, header_type, 22050, 2, 0, 100, mus_bshort,
                                               header_type == mus_nist ? "" : long_comment);
  mus_set_write_function(previous);
  close(descriptor);
  written->bytes = fixture::read_file(path);
}

class StagedHeaderWrites : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(initialize_header_state(), 0);
    Written reference;
    write_through(GetParam(), nullptr, &reference);
    ASSERT_EQ(reference.result, 0);
    reference_ = reference.bytes;
    ASSERT_GT(reference_.size(), std::size_t{256});
  }
  std::vector<std::uint8_t> reference_;
};

TEST_P(StagedHeaderWrites, ShortWritesAreCompleted) {
  Written written;
  write_through(GetParam(), seven_bytes_at_a_time, &written);
  EXPECT_EQ(written.result, 0) << written.reports.last_text();
  EXPECT_TRUE(written.reports.empty());
  EXPECT_EQ(written.bytes, reference_);
  EXPECT_GE(calls, static_cast<int>(reference_.size() / 7));
}

TEST_P(StagedHeaderWrites, InterruptedWritesAreMadeAgain) {
  Written written;
  write_through(GetParam(), every_other_interrupted, &written);
  EXPECT_EQ(written.result, 0) << written.reports.last_text();
  EXPECT_EQ(written.bytes, reference_);
}

// A write of nothing is a full disk: reported once, and no write is tried
// after it.
TEST_P(StagedHeaderWrites, WriteOfNothingOrAFullDiskIsReportedOnce) {
  for (mus_write_function_t fault : {writes_nothing, disk_full}) {
    Written written;
    write_through(GetParam(), fault, &written);
    EXPECT_EQ(written.result, -1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(written.bytes.empty());
    ASSERT_EQ(written.reports.all().size(), std::size_t{1});
    EXPECT_EQ(written.reports.last_code(), mus_write_error);
    EXPECT_NE(written.reports.last_text().find("No space left on device"), std::string::npos)
        << written.reports.last_text();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenType, StagedHeaderWrites,
                         testing::Values(int{mus_next}, int{mus_aifc}, int{mus_nist}, int{mus_ircam}));

// Writes, then closes the descriptor behind the writer's back, so that the
// writer's own close fails.
ssize_t write_then_close(int descriptor, const void* bytes, std::size_t count) {
  ssize_t written = write(descriptor, bytes, count);
  close(descriptor);
  return written;
}

TEST(HeaderToPath, FailedCloseIsReported) {
  ASSERT_EQ(initialize_header_state(), 0);
  fixture::TempDir dir;
  std::string reference = dir.file("reference");
  ASSERT_EQ(write_header_to_path(reference.c_str(), mus_next, 8000, 1, 0, 10, mus_bshort), 0);
  std::string path = dir.file("closed");
  fixture::ReportCapture reports;
  mus_write_function_t previous = mus_set_write_function(write_then_close);
  int result = write_header_to_path(path.c_str(), mus_next, 8000, 1, 0, 10, mus_bshort);
  mus_set_write_function(previous);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(reports.last_code(), mus_cant_close_file);
  EXPECT_EQ(fixture::read_file(path), fixture::read_file(reference));
}

// Seeks counted, and failing from the `fail_from`th on (0: none fails), as
// on a descriptor that stopped seeking.
int seeks = 0;
int fail_from = 0;
std::int64_t counted_seek(int descriptor, std::int64_t offset, int whence) {
  if (fail_from > 0 && ++seeks >= fail_from) {
    errno = EIO;
    return -1;
  }
  if (fail_from == 0) ++seeks;
  return lseek(descriptor, offset, whence);
}

// The update run on a copy of `file` with the seeks failing from the
// `from`th on; the file's bytes afterwards.
std::vector<std::uint8_t> update_with_seeks(const fixture::TempDir& dir,
                                            const std::vector<std::uint8_t>& file, int header_type, int from,
                                            int* result) {
  std::string path = dir.write("update", file);
  int descriptor = open(path.c_str(), O_RDWR);
  EXPECT_GE(descriptor, 0);
  seeks = 0;
  fail_from = from;
  mus_seek_function_t previous = mus_set_seek_function(counted_seek);
  *result = update_header(descriptor, header_type, 400);
  mus_set_seek_function(previous);
  close(descriptor);
  return fixture::read_file(path);
}

// Each seek of the update failing in turn: the update stops there with a
// report, and every byte of the file is either as it was or as the whole
// update makes it (no field lands anywhere else).
TEST(SizeUpdateSeeks, EachFailedSeekStopsTheUpdate) {
  ASSERT_EQ(initialize_header_state(), 0);
  fixture::TempDir dir;
  auto header_of = [&](int header_type, const std::string& comment) {
    std::string path = dir.file("new");
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(write_header_to_descriptor(descriptor, header_type, 22050, 2, 0, 0, mus_bshort, comment), 0);
    close(descriptor);
    return fixture::read_file(path);
  };
  struct Case {
    const char* what;
    int header_type;
    std::vector<std::uint8_t> header;
  };
  const Case cases[] = {
      {"Sun/NeXT", mus_next, header_of(mus_next, "")},
      {"AIFC, its fields written together", mus_aifc, header_of(mus_aifc, "")},
      {"AIFC, its fields far apart", mus_aifc, header_of(mus_aifc, long_comment)},
      {"NIST with a comment", mus_nist, header_of(mus_nist, "kept")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file = c.header;
    file.insert(file.end(), 400, 0x5A);
    int result = -1;
    std::vector<std::uint8_t> updated = update_with_seeks(dir, file, c.header_type, 0, &result);
    ASSERT_EQ(result, 0);
    ASSERT_NE(updated, file);
    int total = seeks;
    ASSERT_GT(total, 0);
    for (int from = 1; from <= total; ++from) {
      SCOPED_TRACE("seeks failing from number " + std::to_string(from) + " of " + std::to_string(total));
      fixture::ReportCapture reports;
      std::vector<std::uint8_t> after = update_with_seeks(dir, file, c.header_type, from, &result);
      EXPECT_EQ(result, -1);
      EXPECT_EQ(reports.last_code(), mus_write_error);
      EXPECT_NE(reports.last_text().find("seek failed"), std::string::npos) << reports.last_text();
      ASSERT_EQ(after.size(), file.size());
      for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_TRUE(after[i] == file[i] || after[i] == updated[i]) << "byte " << i;
    }
  }
}

}  // namespace
