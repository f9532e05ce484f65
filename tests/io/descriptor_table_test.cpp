#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "errors/alloc.h"
#include "io/io.h"
#include "io_fixture.h"
#include "support/bytes.h"

namespace {

using iotest::ErrorRecorder;

// Descriptor numbers far above anything the tests open, so that the table's
// growth can be watched without colliding with real descriptors.
constexpr int high_descriptor = 900;

TEST(DescriptorTable, GrowsToDescriptorPlusEightAndNeverShrinks) {
  int before = mus_file_table_length();
  int d = before + 20 > high_descriptor ? before + 20 : high_descriptor;
  ASSERT_EQ(mus_file_register(d, "a", mus_bshort, 2, 28, 2, 1), 0);
  EXPECT_EQ(mus_file_table_length(), d + 8);
  // A descriptor inside the table does not grow it.
  ASSERT_EQ(mus_file_register(d + 7, "b", mus_bshort, 2, 28, 2, 1), 0);
  EXPECT_EQ(mus_file_table_length(), d + 8);
  ASSERT_EQ(mus_file_register(d + 8, "c", mus_bshort, 2, 28, 2, 1), 0);
  EXPECT_EQ(mus_file_table_length(), d + 16);
  // Every new slot is empty.
  for (int slot = before; slot < d + 16; ++slot) {
    if (slot == d || slot == d + 7 || slot == d + 8) continue;
    EXPECT_EQ(mus_file_entry(slot), nullptr) << slot;
  }
  for (int slot : {d, d + 7, d + 8}) EXPECT_EQ(mus_file_unregister(slot), 0);
  EXPECT_EQ(mus_file_table_length(), d + 16);
}

TEST(DescriptorTable, RegisterStoresFieldsAndQueriesAnswer) {
  const int d = high_descriptor + 1;
  ASSERT_EQ(mus_file_register(d, "first.aif", mus_b24int, 3, 54, 2, 1), 0);
  const FileDescriptorEntry* entry = mus_file_entry(d);
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->name, "first.aif");
  EXPECT_EQ(entry->data_format, mus_b24int);
  EXPECT_EQ(entry->bytes_per_sample, 3);
  EXPECT_EQ(entry->data_location, 54);
  EXPECT_EQ(entry->chans, 2);
  EXPECT_EQ(entry->header_type, 1);
  EXPECT_EQ(mus_file_header_type(d), 1);
  EXPECT_STREQ(mus_file_name(d), "first.aif");

  // Re-registering with a null name keeps the name and replaces the numbers.
  ASSERT_EQ(mus_file_register(d, nullptr, mus_lshort, 2, 44, 1, 3), 0);
  EXPECT_EQ(mus_file_entry(d), entry);
  EXPECT_STREQ(mus_file_name(d), "first.aif");
  EXPECT_EQ(mus_file_header_type(d), 3);
  EXPECT_EQ(entry->data_format, mus_lshort);

  // The name is a copy.
  std::string name = "second.aif";
  ASSERT_EQ(mus_file_register(d, name.c_str(), mus_lshort, 2, 44, 1, 3), 0);
  name[0] = 'X';
  EXPECT_STREQ(mus_file_name(d), "second.aif");

  EXPECT_EQ(mus_file_unregister(d), 0);
  EXPECT_EQ(mus_file_entry(d), nullptr);
  EXPECT_EQ(mus_file_unregister(d), -1);
}

TEST(DescriptorTable, QueriesOfUnregisteredDescriptorsFail) {
  ErrorRecorder errors;
  const int length = mus_file_table_length();
  for (int d : {-1, -1000, length, length + 100, high_descriptor + 2}) {
    EXPECT_EQ(mus_file_unregister(d), -1) << d;
    EXPECT_EQ(mus_file_header_type(d), -1) << d;
    EXPECT_EQ(mus_file_name(d), nullptr) << d;
    EXPECT_EQ(mus_file_entry(d), nullptr) << d;
  }
  EXPECT_EQ(errors.count(), 0);  // register and unregister report nothing
}

TEST(DescriptorTable, RefusesNegativeAndAbsurdDescriptors) {
  ErrorRecorder errors;
  const int length = mus_file_table_length();
  for (int d : {-1, -8, 1 << 28, 0x7FFFFFFF}) {
    EXPECT_EQ(mus_file_register(d, "x", mus_bshort, 2, 0, 1, 0), -1) << d;
    EXPECT_EQ(errors.lastCode(), mus_file_descriptors_not_initialized);
  }
  EXPECT_EQ(mus_file_table_length(), length);
}

TEST(DescriptorTable, AllocationFailureLeavesNoEntry) {
  ErrorRecorder errors;
  const int d = high_descriptor + 3;
  // Fail the table growth, the name copy or the entry, whichever comes next,
  // until the registration gets through.
  int failures = 0;
  for (int countdown = 0; countdown < 4; ++countdown) {
    mus_arm_allocation_failure(countdown);
    int result = mus_file_register(d, "name", mus_bshort, 2, 0, 1, 0);
    mus_disarm_allocation_failure();
    if (result == 0) break;
    ++failures;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errors.lastCode(), mus_memory_allocation_failed);
    EXPECT_EQ(mus_file_entry(d), nullptr);
  }
  EXPECT_GE(failures, 2);
  EXPECT_STREQ(mus_file_name(d), "name");
  EXPECT_EQ(mus_file_unregister(d), 0);
}

TEST(DescriptorTable, CreateTruncatesWithOwnerOnlyPermissions) {
  fixture::TempDir dir;
  std::string path = dir.write("made.snd", fixture::Bytes{1, 2, 3});
  mode_t previous = umask(0);
  int fd = mus_file_create(path.c_str());
  umask(previous);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(fstat(fd, &info), 0);
  EXPECT_EQ(info.st_size, 0);
  // Created before: truncation keeps its old mode; a new file gets 0600.
  std::string fresh = dir.file("fresh.snd");
  previous = umask(0);
  int fd2 = mus_file_create(fresh.c_str());
  umask(previous);
  ASSERT_GE(fd2, 0);
  ASSERT_EQ(fstat(fd2, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(write(fd2, "ab", 2), 2);  // read-write
  EXPECT_EQ(mus_file_close(fd), 0);
  EXPECT_EQ(mus_file_close(fd2), 0);
}

TEST(DescriptorTable, ReopenWriteAppendsOrCreates) {
  fixture::TempDir dir;
  std::string path = dir.write("old.snd", fixture::Bytes{1, 2, 3, 4, 5});
  int fd = mus_file_reopen_write(path.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 5);
  EXPECT_EQ(write(fd, "\x06", 1), 1);
  EXPECT_EQ(mus_file_close(fd), 0);
  EXPECT_EQ(fixture::read_file(path), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));

  std::string fresh = dir.file("new.snd");
  mode_t previous = umask(0);
  fd = mus_file_reopen_write(fresh.c_str());
  umask(previous);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(fstat(fd, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  EXPECT_EQ(mus_file_close(fd), 0);
}

TEST(DescriptorTable, OpenReadAndCloseUnregisters) {
  fixture::TempDir dir;
  std::string path = dir.write("in.snd", fixture::Bytes{9, 8});
  int fd = mus_file_open_read(path.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(write(fd, "x", 1), -1);  // read-only
  ASSERT_EQ(mus_file_register(fd, path.c_str(), mus_bshort, 2, 0, 1, 0), 0);
  EXPECT_EQ(mus_file_close(fd), 0);
  EXPECT_EQ(mus_file_entry(fd), nullptr);

  EXPECT_EQ(mus_file_open_read(dir.file("missing").c_str()), -1);
  EXPECT_EQ(mus_file_open_read(nullptr), -1);
  EXPECT_EQ(mus_file_create(nullptr), -1);
  EXPECT_EQ(mus_file_reopen_write(nullptr), -1);
  // Closing a descriptor that was never registered still closes it.
  fd = mus_file_open_read(path.c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(mus_file_close(fd), 0);
  EXPECT_EQ(mus_file_close(fd), -1);
}

}  // namespace
