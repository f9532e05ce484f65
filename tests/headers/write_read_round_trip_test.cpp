// Headers from our own writers read back by our readers: for every header
// type the module writes and every data format its writer accepts, the
// reader finds the same layout and the same data format. For NIST this holds
// because its writer takes only the formats its header can name: the sample
// width, a byte order ("10" for the big-endian integers, "01" otherwise) and,
// for one-byte samples, the sample coding.
#include "header_fixtures.h"
#include "headers/writers_staging.h"

namespace {

using fixture::Bytes;
using header_test::HeaderReadTest;

class WriteReadRoundTrip : public HeaderReadTest {};

TEST_F(WriteReadRoundTrip, EveryAcceptedFormatReadsBack) {
  constexpr int samples = 600;  // 300 stereo frames
  int accepted = 0;
  for (int header_type : {mus_aifc, mus_next, mus_nist, mus_ircam}) {
    for (int data_format = mus_first_data_format; data_format <= mus_last_data_format; ++data_format) {
      SCOPED_TRACE(std::string(mus_header_type_name(header_type)) + " " + mus_data_format_name(data_format));
      std::string path = dir_.file("round_trip");
      if (write_header_to_path(path.c_str(), header_type, 22050, 2, 0, samples, data_format) != 0) continue;
      ++accepted;
      std::vector<std::uint8_t> bytes = fixture::read_file(path);
      bytes.resize(bytes.size() + static_cast<std::size_t>(mus_samples_to_bytes(data_format, samples)));
      dir_.write("round_trip", bytes);
      ASSERT_EQ(read_header_from_path(path.c_str()), 0) << last_error();
      EXPECT_EQ(mus_header_type(), header_type);
      EXPECT_EQ(mus_header_data_format(), data_format);
      EXPECT_EQ(mus_header_srate(), 22050);
      EXPECT_EQ(mus_header_chans(), 2);
      EXPECT_EQ(mus_header_samples(), samples);
      EXPECT_EQ(mus_header_true_file_length(), static_cast<int>(bytes.size()));
    }
  }
  EXPECT_EQ(accepted, 13 + 13 + 9 + 5);  // AIFC, Sun/NeXT, NIST, IRCAM
}

// Channel counts past one byte in the 16-bit fields, and comments at the
// room each header has: an IRCAM comment fills at most 1003 bytes of its
// 1024-byte header, AIFC and Sun/NeXT keep up to 65535.
TEST_F(WriteReadRoundTrip, WideChannelCountsAndLongComments) {
  for (int header_type : {mus_aifc, mus_next, mus_nist, mus_ircam}) {
    SCOPED_TRACE(mus_header_type_name(header_type));
    std::string path = dir_.file("wide");
    ASSERT_EQ(write_header_to_path(path.c_str(), header_type, 8000, 300, 0, 600, mus_bshort), 0);
    ASSERT_EQ(read_header_from_path(path.c_str()), 0);
    EXPECT_EQ(mus_header_chans(), 300);
  }
  EXPECT_EQ(header_comment(mus_next, std::string_view("ab\0cd", 5)), "ab");  // up to a zero byte
  const std::string text(70000, 'c');
  EXPECT_EQ(header_comment(mus_ircam, text).size(), std::size_t{1003});
  EXPECT_EQ(header_comment(mus_ircam, text.substr(0, 1003)).size(), std::size_t{1003});
  for (int header_type : {mus_aifc, mus_next}) {
    SCOPED_TRACE(mus_header_type_name(header_type));
    EXPECT_EQ(header_comment(header_type, text.substr(0, 2000)).size(), std::size_t{2000});
    EXPECT_EQ(header_comment(header_type, text).size(), std::size_t{65535});
  }
}

}  // namespace
