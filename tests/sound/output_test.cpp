// Sound-file output: creating a file with its header, appending frames and
// finishing it, and what the table and the descriptor table hold meanwhile.
#include <gtest/gtest.h>

#include <cstring>

#include "errors/errors.h"
#include "headers/header_type.h"
#include "io/io.h"
#include "sound/sound.h"
#include "sound/sound_table.h"
#include "support/bytes.h"
#include "support/pcm.h"

namespace {

// Drives one sound file at a time through open, optional writes and close, then compares the bytes
// on disk with what the library reports. The descriptor from the open call is the key to the
// shared descriptor table, and the path is the key to the separate table of cached facts. Close
// takes the count of data bytes, not frames, and must come before the file is read back, since it
// settles the size fields and the file's length. The refusal tests check that a failure leaves no
// registered descriptor behind.
class SoundOutputTest : public ::testing::Test {
 protected:
  // A fatal assertion here makes gtest skip the test body, so no test runs against a layer that
  // failed to start.
  void SetUp() override { ASSERT_EQ(initialize_sound_layer(), 0); }
  fixture::TempDir dir;
};

TEST_F(SoundOutputTest, OpenAndCloseLeavesAHeaderForNoSamplesAndNoEntry) {
  std::string path = dir.file("empty.aif");
  int descriptor = mus_sound_open_output(path.c_str(), 44100, 2, mus_bshort, mus_aifc);
  ASSERT_GE(descriptor, 0);
  const FileDescriptorEntry* entry = mus_file_entry(descriptor);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->data_location, 114);
  EXPECT_EQ(entry->data_format, mus_bshort);
  EXPECT_EQ(entry->bytes_per_sample, 2);
  EXPECT_EQ(entry->header_type, mus_aifc);

  EXPECT_EQ(mus_sound_close_output(descriptor, 0), 0);
  EXPECT_EQ(mus_file_entry(descriptor), nullptr);
  EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
  auto file = fixture::read_file(path);
  ASSERT_EQ(file.size(), fixture::aifc_header_bytes);
  // The FORM size leaves out its own 8 bytes of id and size: 114 - 8 = 106.
  EXPECT_EQ(fixture::be32_at(file, fixture::aifc_form_size_offset), 106u);
  EXPECT_EQ(fixture::be32_at(file, fixture::aifc_frames_offset), 0u);
  // With no samples the SSND chunk still counts its offset and block-size fields, 4 + 4 bytes.
  EXPECT_EQ(fixture::be32_at(file, fixture::aifc_ssnd_size_offset), 8u);
}

// An entry held from before the file was written is dropped, so the next
// question reads the new header.
TEST_F(SoundOutputTest, NextQueryReadsTheFreshHeader) {
  std::string path = dir.file("again.au");
  int descriptor = mus_sound_open_output(path.c_str(), 8000, 1, mus_bshort, mus_next);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(mus_sound_close_output(descriptor, 0), 0);
  // This query puts an entry for the empty file in the table, which gives the second open
  // something stale to drop.
  EXPECT_EQ(mus_sound_samples(path.c_str()), 0);
  EXPECT_NE(sound_table_find(path.c_str()), nullptr);

  descriptor = mus_sound_open_output(path.c_str(), 8000, 1, mus_bshort, mus_next);
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
  mus_sample_t samples[3] = {256, -256, 512};
  mus_sample_t* channels[1] = {samples};
  // The frame range includes its end: 0 to 2 is three frames, so 3 * 2 = 6 data bytes go to close.
  ASSERT_EQ(mus_sound_write(descriptor, 0, 2, 1, channels), 0);
  ASSERT_EQ(mus_sound_close_output(descriptor, 6), 0);
  EXPECT_EQ(sound_table_find(path.c_str()), nullptr);
  EXPECT_EQ(mus_sound_samples(path.c_str()), 3);
  auto file = fixture::read_file(path);
  ASSERT_EQ(file.size(), 28u + 6u);
  EXPECT_EQ(fixture::be32_at(file, 8), 6u);
  EXPECT_EQ(file[28], 0x00);  // 256 >> 8 = 1, big-endian
  EXPECT_EQ(file[29], 0x01);
}

TEST_F(SoundOutputTest, MissingDirectoryRegistersNothing) {
  int before = mus_file_table_length();
  std::string path = dir.file("missing/out.aif");
  EXPECT_EQ(mus_sound_open_output(path.c_str(), 8000, 1, mus_bshort, mus_aifc), -1);
  EXPECT_EQ(mus_last_error_code(), 11);
  // Slots can be empty or nameless, so both are skipped before the names are compared.
  for (int slot = 0; slot < mus_file_table_length(); ++slot) {
    const FileDescriptorEntry* entry = mus_file_entry(slot);
    if (entry != nullptr && entry->name != nullptr) {
      EXPECT_STRNE(entry->name, path.c_str());
    }
  }
  EXPECT_EQ(mus_file_table_length(), before);
  EXPECT_EQ(mus_sound_open_output(nullptr, 8000, 1, mus_bshort, mus_aifc), -1);
}

TEST_F(SoundOutputTest, RefusedCodecRegistersNothing) {
  std::string path = dir.file("refused.irc");
  EXPECT_EQ(mus_sound_open_output(path.c_str(), 8000, 1, mus_lshort, mus_ircam), -1);
  EXPECT_EQ(mus_last_error_code(), 19);
  EXPECT_EQ(fixture::read_file(path).size(), 0u);
}

TEST_F(SoundOutputTest, UnregisteredDescriptorIsNotClosed) {
  // The duplicate is open for the system but was never registered, so the refusal must come from
  // the library's own table.
  int spare = ::dup(2);
  ASSERT_GE(spare, 0);
  EXPECT_EQ(mus_sound_close_output(spare, 0), -1);
  EXPECT_EQ(mus_last_error_code(), 23);
  // Succeeds only if the refused call left the descriptor open.
  EXPECT_EQ(::close(spare), 0);  // still ours
}

// A failed write can leave part of a block behind the counted data; closing
// cuts it away so the file holds what its header says.
TEST_F(SoundOutputTest, CloseCutsWhatTheCountDoesNotCover) {
  std::string path = dir.file("cut.irc");
  int descriptor = mus_sound_open_output(path.c_str(), 8000, 1, mus_bshort, mus_ircam);
  ASSERT_GE(descriptor, 0);
  mus_sample_t samples[4] = {256, 512, 768, 1024};
  mus_sample_t* channels[1] = {samples};
  ASSERT_EQ(mus_sound_write(descriptor, 0, 3, 1, channels), 0);
  // Four samples wrote 8 bytes; counting 4 keeps the first two samples after the 1024-byte header.
  ASSERT_EQ(mus_sound_close_output(descriptor, 4), 0);
  EXPECT_EQ(fixture::read_file(path).size(), 1024u + 4u);
  EXPECT_EQ(mus_sound_samples(path.c_str()), 2);
}

// Both sides of the two limits at close, for a Sun file that holds 8 bytes
// of data: a count up to what the file holds is recorded (what lies beyond
// it cut away), one byte more is refused and leaves the file as it was.
TEST_F(SoundOutputTest, CloseRecordsWhatTheFileHoldsAndNotOneByteMore) {
  struct Case {
    std::int64_t counted;
    int result;
    std::size_t file_bytes;
    std::uint32_t size_field;
  };
  // A count of 7 cuts one byte, even though that splits a sample. A count of 9 exceeds the 8 bytes
  // held, so the size field keeps the 0 from opening.
  const Case cases[] = {{7, 0, 28 + 7, 7}, {8, 0, 28 + 8, 8}, {9, -1, 28 + 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    // Each round reuses the path, so the last case also relies on open replacing the 8 recorded by
    // the round before.
    std::string path = dir.file("held.au");
    int descriptor = mus_sound_open_output(path.c_str(), 8000, 1, mus_bshort, mus_next);
    ASSERT_GE(descriptor, 0);
    mus_sample_t samples[4] = {256, 512, 768, 1024};
    mus_sample_t* channels[1] = {samples};
    ASSERT_EQ(mus_sound_write(descriptor, 0, 3, 1, channels), 0);
    EXPECT_EQ(mus_sound_close_output(descriptor, c.counted), c.result);
    std::vector<std::uint8_t> bytes = fixture::read_file(path);
    EXPECT_EQ(bytes.size(), c.file_bytes);
    EXPECT_EQ(fixture::be32_at(bytes, 8), c.size_field);
  }
}

TEST_F(SoundOutputTest, HeaderThatCannotBeUpdatedGivesMinusOneAndClosesAnyway) {
  std::string path = dir.file("spoilt.aif");
  int descriptor = mus_sound_open_output(path.c_str(), 8000, 1, mus_bshort, mus_aifc);
  ASSERT_GE(descriptor, 0);
  // Zeroing the header removes the chunk ids that an update needs; the count of 0 keeps the size
  // limits out of play.
  std::vector<std::uint8_t> zeros(fixture::aifc_header_bytes, 0);
  ASSERT_EQ(::pwrite(descriptor, zeros.data(), zeros.size(), 0), static_cast<ssize_t>(zeros.size()));
  EXPECT_EQ(mus_sound_close_output(descriptor, 0), -1);
  EXPECT_EQ(mus_file_entry(descriptor), nullptr);
}

TEST_F(SoundOutputTest, SizeBeyondTheHeaderFieldsIsRefusedAtClose) {
  std::string path = dir.file("wide.au");
  int descriptor = mus_sound_open_output(path.c_str(), 8000, 1, mus_bshort, mus_next);
  ASSERT_GE(descriptor, 0);
  // 2^32 is one more than a 32-bit field can hold.
  EXPECT_EQ(mus_sound_close_output(descriptor, std::int64_t{1} << 32), -1);
  EXPECT_EQ(mus_file_entry(descriptor), nullptr);
  // A wrapped count would also store 0 here, so the -1 above is what shows the refusal.
  EXPECT_EQ(fixture::be32_at(fixture::read_file(path), 8), 0u);
}

}  // namespace
