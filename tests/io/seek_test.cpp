#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "io/io.h"
#include "io_fixture.h"
#include "support/bytes.h"

namespace {

using iotest::ErrorRecorder;
using iotest::SoundFile;
using iotest::without_line;

constexpr int loc = 28;

// Offsets count 16-bit units from the data location; the file position lands
// on the same sample in the real width, and the result comes back in units.
TEST(Seek, ConvertsSixteenBitUnitsForEveryWidth) {
  struct Case {
    int format;
    std::int64_t offset;
    off_t bytePosition;
    std::int64_t result;
  };
  const Case cases[] = {
      {mus_bshort, loc + 10, loc + 10, loc + 10},  // 2 bytes: unchanged
      {mus_lshort, 3, 3, 3},                       // even before the data
      {mus_mulaw, loc + 10, loc + 5, loc + 10},    // 1 byte
      {mus_ubyte, loc + 11, loc + 5, loc + 10},    // odd offsets round down
      {mus_b24int, loc + 10, loc + 15, loc + 10},  // 3 bytes: offset + n
      {mus_l24int, loc + 11, loc + 16, loc + 10},  // 2 x 16 / 3 truncates
      {mus_bfloat, loc + 10, loc + 20, loc + 10},  // 4 bytes
      {mus_lintn, loc + 11, loc + 22, loc + 11},
      {mus_bdouble, loc + 10, loc + 40, loc + 10},  // 8 bytes
      {mus_ldouble, loc, loc, loc},
      {mus_bint, loc - 4, loc - 8, loc - 4},  // before the data
  };
  fixture::TempDir dir;
  for (const Case& c : cases) {
    SoundFile file(dir, fixture::Bytes{}.zeros(200), c.format, 2, loc);
    ASSERT_GE(file.fd(), 0);
    EXPECT_EQ(mus_file_seek(file.fd(), c.offset, 0), c.result) << c.format << " " << c.offset;
    EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), c.bytePosition) << c.format << " " << c.offset;
  }
}

TEST(Seek, RelativeOriginsPassThrough) {
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{}.zeros(100), mus_mulaw, 1, loc);
  ASSERT_GE(file.fd(), 0);
  // Before the data: n = (10 - 28) >> 1 = -9, so byte 19, reported as 10.
  EXPECT_EQ(mus_file_seek(file.fd(), 10, 0), 10);
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), loc - 9);
  EXPECT_EQ(mus_file_seek(file.fd(), 10, 1), loc + 1);
  EXPECT_EQ(mus_file_seek(file.fd(), -4, 2), 96);
  // Only 0, 1 and 2 are origins.
  EXPECT_EQ(mus_file_seek(file.fd(), 0, 3), -1);
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 96);
}

TEST(Seek, ImpossiblePositionsFailWithoutMoving) {
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{}.zeros(100), mus_bdouble, 1, loc);
  ASSERT_GE(file.fd(), 0);
  ASSERT_EQ(lseek(file.fd(), 50, SEEK_SET), 50);
  for (std::int64_t offset : {std::int64_t{0}, INT64_MIN, INT64_MAX, INT64_MAX / 2}) {
    EXPECT_EQ(mus_file_seek(file.fd(), offset, 0), -1) << offset;
    EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 50) << offset;
  }
}

TEST(Seek, UnregisteredAndClosedDescriptorsAreReported) {
  ErrorRecorder errors;
  EXPECT_EQ(mus_file_seek(-1, 28, 0), -1);
  EXPECT_EQ(errors.lastCode(), mus_file_descriptors_not_initialized);
  EXPECT_EQ(without_line(errors.lastText()), "no file descriptor -1 28 0\n  [io[N] ]");
  EXPECT_EQ(mus_file_seek(mus_file_table_length() + 5, 4, 1), -1);
  EXPECT_EQ(errors.lastCode(), mus_file_descriptors_not_initialized);

  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{}.zeros(10), mus_unknown, 1, 0, "closed.snd");
  ASSERT_GE(file.fd(), 0);
  EXPECT_EQ(mus_file_seek(file.fd(), 12, 2), -1);
  EXPECT_EQ(errors.lastCode(), mus_not_a_sound_file);
  EXPECT_EQ(without_line(errors.lastText()),
            "invalid stream: " + file.path() + " " + std::to_string(file.fd()) + ", 12, 2\n  [io[N] ]");
}

}  // namespace
