#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "headers/headers.h"
#include "support/bytes.h"

namespace {

TEST(HeaderState, InitializeOnceAndBufferHelpersRespectValidBytes) {
  ASSERT_EQ(initialize_header_state(), 0);
  ASSERT_EQ(initialize_header_state(), 0);
  ASSERT_NE(header_state().header_buffer, nullptr);

  fixture::TempDir dir;
  std::string path = dir.write("short", fixture::Bytes{}.text("FORM").be32(0x0001A364));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(seek_and_read(fd, 0, 32), 8);
  EXPECT_EQ(header_buffer_valid_bytes(), 8);
  EXPECT_TRUE(match_four_chars(0, "FORM"));
  EXPECT_TRUE(match_word_either_order(4, 0x0001A364));
  EXPECT_TRUE(match_word_either_order(4, 0x64A30100));
  // Bytes beyond what the read returned never match, whatever the buffer holds.
  EXPECT_FALSE(match_four_chars(6, "\x01\xA3\x64\x00"));
  EXPECT_EQ(seek_and_read(fd, -1, 32), -1);
  // A count outside 0..256 never reads past the 256-byte buffer.
  EXPECT_EQ(seek_and_read(fd, 0, -1), 0);
  EXPECT_EQ(header_buffer_valid_bytes(), 0);
  close(fd);
}

// A header read keeps the bytes it took from the file, where they lie, so
// that they can be held against the file as it is afterwards; bytes it took
// from a start its caller held are not the file's to check.
TEST(HeaderState, AHeaderReadKeepsTheBytesItTookFromTheFile) {
  ASSERT_EQ(initialize_header_state(), 0);
  fixture::TempDir dir;
  std::vector<std::uint8_t> file =
      fixture::Bytes{}.text(".snd").be32(24).be32(16).be32(3).be32(8000).be32(1).zeros(16).data();
  std::string path = dir.write("kept.snd", file);
  ASSERT_EQ(read_header_from_path(path.c_str()), 0);
  const unsigned char* bytes = file.data();
  EXPECT_TRUE(header_read_agrees(0, bytes, file.size()));
  EXPECT_TRUE(header_read_agrees(16, bytes + 16, 8));
  std::vector<std::uint8_t> changed = file;
  changed[12] ^= 1;  // the rate
  EXPECT_FALSE(header_read_agrees(0, changed.data(), changed.size()));
  EXPECT_FALSE(header_read_agrees(8, changed.data() + 8, 8));
  EXPECT_TRUE(header_read_agrees(16, changed.data() + 16, 8));  // not where it changed
  // Past what the read took (its first 32 bytes), anything agrees.
  changed = file;
  changed[36] ^= 1;
  EXPECT_TRUE(header_read_agrees(0, changed.data(), changed.size()));

  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_header_from_start(fd, static_cast<std::int64_t>(file.size()), bytes,
                                   static_cast<std::int64_t>(file.size()), true),
            0);
  close(fd);
  EXPECT_EQ(mus_header_srate(), 8000);
  changed = file;
  changed[12] ^= 1;
  EXPECT_TRUE(header_read_agrees(0, changed.data(), changed.size()));
}

TEST(HeaderState, AccessorsOutsideTheArraysGiveMinusOne) {
  ASSERT_EQ(initialize_header_state(), 0);
  EXPECT_EQ(mus_header_aux_comment_start(4), -1);
  EXPECT_EQ(mus_header_aux_comment_end(-1), -1);
  EXPECT_EQ(mus_header_loop_mode(2), -1);
  header_state().loop_starts[0] = 7;  // whatever an earlier read in this process left
  EXPECT_EQ(mus_header_loop_start(0), 7);
}

}  // namespace

namespace {

// A header read on one thread leaves what another thread read untouched.
TEST(HeaderState, EachThreadSeesTheHeaderItReadLast) {
  fixture::TempDir dir;
  std::string stereo =
      dir.write("stereo.au",
                fixture::Bytes{}.text(".snd").be32(28).be32(8).be32(3).be32(44100).be32(2).be32(0).zeros(8));
  std::string mono = dir.write(
      "mono.au", fixture::Bytes{}.text(".snd").be32(28).be32(4).be32(2).be32(8000).be32(1).be32(0).zeros(4));
  ASSERT_EQ(read_header_from_path(stereo.c_str()), 0);
  int workerChans = 0, workerRate = 0;
  unsigned char* workerBuffer = nullptr;
  std::thread worker([&] {
    EXPECT_EQ(mus_header_chans(), 0);  // nothing read on this thread yet
    ASSERT_EQ(read_header_from_path(mono.c_str()), 0);
    workerChans = mus_header_chans();
    workerRate = mus_header_srate();
    workerBuffer = header_state().header_buffer;
  });
  worker.join();
  EXPECT_EQ(workerChans, 1);
  EXPECT_EQ(workerRate, 8000);
  EXPECT_NE(workerBuffer, header_state().header_buffer);
  EXPECT_EQ(mus_header_chans(), 2);
  EXPECT_EQ(mus_header_srate(), 44100);
  EXPECT_EQ(mus_header_data_format(), mus_bshort);
}

}  // namespace

namespace {

// A thread that gives its state back (as an ending thread does) holds no
// storage afterwards, and a later read starts it afresh.
TEST(HeaderState, AThreadGivesBackItsStateAndCanStartAgain) {
  fixture::TempDir dir;
  std::string path = dir.write(
      "again.au", fixture::Bytes{}.text(".snd").be32(28).be32(4).be32(3).be32(8000).be32(2).be32(0).zeros(4));
  std::thread worker([&] {
    ASSERT_EQ(read_header_from_path(path.c_str()), 0);
    release_thread_header_state();
    EXPECT_EQ(header_state().header_buffer, nullptr);
    EXPECT_EQ(mus_header_chans(), 0);
    ASSERT_EQ(read_header_from_path(path.c_str()), 0);
    EXPECT_EQ(mus_header_chans(), 2);
    EXPECT_NE(header_state().header_buffer, nullptr);
  });
  worker.join();
}

}  // namespace

namespace {

// A thread that ends gives its state back by itself, while a thread still
// running keeps its own.
TEST(HeaderState, AThreadThatEndsGivesItsStateBack) {
  fixture::TempDir dir;
  std::string path = dir.write(
      "ends.au", fixture::Bytes{}.text(".snd").be32(28).be32(4).be32(3).be32(8000).be32(1).be32(0).zeros(4));
  ASSERT_EQ(initialize_header_state(), 0);
  int before = header_states_held();
  for (int round = 0; round < 20; ++round) {
    int whileRunning = 0;
    std::thread worker([&] {
      EXPECT_EQ(read_header_from_path(path.c_str()), 0);
      whileRunning = header_states_held();
    });
    worker.join();
    EXPECT_EQ(whileRunning, before + 1);
    EXPECT_EQ(header_states_held(), before);
  }
}

}  // namespace
