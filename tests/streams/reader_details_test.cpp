// GetFileDetails: where a file's samples start, the samples its header
// claims against those the file holds, an unfinished writer's file, and the
// header's comment; and the record's own checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "headers/header_type.h"
#include "headers/headers.h"
#include "sound/sound.h"
#include "streams/aiff_aifc_reader.h"
#include "streams/header_type_reader.h"
#include "support/bytes.h"
#include "support/sound_files.h"

namespace {

using fixture::Bytes;

// A Sun header whose comment area (from byte 24 to the data) holds `comment`,
// claiming `claimedBytes` of 16-bit mono data, followed by `heldBytes`.
Bytes sun_file(const std::string& comment, std::uint32_t claimedBytes, std::size_t heldBytes) {
  Bytes out;
  out.text(".snd")
      .be32(static_cast<std::uint32_t>(24 + comment.size()))
      .be32(claimedBytes)
      .be32(3)
      .be32(8000)
      .be32(1);
  out.text(comment);
  return out.zeros(heldBytes);
}

struct Expected {
  std::int64_t dataLocation;
  std::int64_t claimed;
  std::int64_t present;
  std::uint32_t flags;
  std::uint32_t commentBytes;
  std::string comment;
};

FileDetailsRecord details_of(ReaderStream& reader, const std::string& path) {
  FileDetailsRecord details{};
  EXPECT_EQ(reader.Open(path.c_str()), ResultOk);
  details.size = sizeof details;
  EXPECT_EQ(reader.GetFileDetails(&details), ResultOk);
  reader.Close();
  return details;
}

void expect_details(const FileDetailsRecord& details, const Expected& e) {
  EXPECT_EQ(details.dataLocation, e.dataLocation);
  EXPECT_EQ(details.claimedSamples, e.claimed);
  EXPECT_EQ(details.presentSamples, e.present);
  EXPECT_EQ(details.flags, e.flags);
  EXPECT_EQ(details.commentBytes, e.commentBytes);
  EXPECT_EQ(std::string(details.comment), e.comment);
}

class ReaderDetails : public ::testing::Test {
 protected:
  fixture::TempDir dir;
};

TEST_F(ReaderDetails, WholeCutAndCommentedFiles) {
  HeaderTypeReader sun(mus_next);
  struct {
    const char* name;
    Bytes bytes;
    Expected expected;
  } cases[] = {
      // Whole: the claim is there; a zero byte first is no comment.
      {"whole.au", sun_file(std::string(4, '\0'), 200, 200), {28, 100, 100, 0, 0, ""}},
      // Cut after 50 of 1000 samples; a last half sample does not count.
      {"cut.au", sun_file(std::string("hello\0\0\0", 8), 2000, 101), {32, 1000, 50, 0, 8, "hello"}},
      // Data past the claim (trailing bytes) is no shortfall.
      {"long.au", sun_file("", 40, 60), {24, 20, 20, 0, 0, ""}},
      // Nothing after the header at all.
      {"empty.au", sun_file("", 40, 0), {24, 20, 0, 0, 0, ""}},
      // A comment longer than the record's field is cut to fit (a size of 24
      // bytes or less means "to the end of the file").
      {"note.au",
       sun_file(std::string(300, 'n'), 4, 4),
       {324, 2, 2, 0, 300, std::string(FileDetailsCommentBytes - 1, 'n')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_details(details_of(sun, dir.write(c.name, c.bytes)), c.expected);
  }
}

// A writer killed after its Open: the header still says 0, and the frames
// that reached the file are what the reader claims and holds.
TEST_F(ReaderDetails, UnfinishedFileIsFlaggedWithItsRecoveredSamples) {
  ASSERT_EQ(initialize_sound_layer(), 0);
  std::string path = dir.file("killed.aifc");
  ASSERT_EQ(write_header_to_path(path.c_str(), mus_aifc, 8000, 2, 0, 0, mus_bshort), 0);
  std::vector<std::uint8_t> bytes = fixture::read_file(path);
  std::size_t header = bytes.size();
  bytes.insert(bytes.end(), 4003, 0x11);
  fixture::write_file(path, bytes);
  AiffAifcReader reader;
  expect_details(details_of(reader, path),
                 {static_cast<std::int64_t>(header), 2000, 2000, FileDetailsUnfinished, 0, ""});

  // The same header finished: no flag.
  std::string whole = dir.write("whole.aif", fixture::aiff_file(2, 4, 16, 8000, Bytes{}.zeros(16)));
  EXPECT_EQ(details_of(reader, whole).flags, 0u);
}

// Closed, null, or a record smaller than the one this reader fills: refused,
// nothing written. The bytes of a longer record past the known ones are left.
TEST_F(ReaderDetails, RecordChecks) {
  HeaderTypeReader sun(mus_next);
  FileDetailsRecord details{};
  details.size = sizeof details;
  EXPECT_EQ(sun.GetFileDetails(&details), ResultNotOpen);
  std::string path = dir.write("a.au", sun_file("", 8, 8));
  ASSERT_EQ(sun.Open(path.c_str()), ResultOk);
  EXPECT_EQ(sun.GetFileDetails(nullptr), ResultInvalidArgument);
  details.size = FileDetailsMinBytes - 1;
  details.dataLocation = -7;
  EXPECT_EQ(sun.GetFileDetails(&details), ResultInvalidArgument);
  EXPECT_EQ(details.dataLocation, -7);

  struct Longer {
    FileDetailsRecord known;
    std::uint8_t later[8];
  } longer;
  std::memset(&longer, 0xAB, sizeof longer);
  longer.known.size = sizeof longer;
  EXPECT_EQ(sun.GetFileDetails(&longer.known), ResultOk);
  EXPECT_EQ(longer.known.size, sizeof longer);
  EXPECT_EQ(longer.known.dataLocation, 24);
  EXPECT_EQ(longer.known.reserved[0], 0);
  for (std::uint8_t byte : longer.later) EXPECT_EQ(byte, 0xAB);
}

}  // namespace
