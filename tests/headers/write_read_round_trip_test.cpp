// Headers from our own writers read back by our readers: for every header
// type the module writes and every data format its writer accepts, the
// reader finds the same layout and the same data format. For NIST this holds
// because its writer takes only the formats its header can name: the sample
// width, a byte order ("10" for the big-endian integers, "01" otherwise) and,
// for one-byte samples, the sample coding.
#include "header_fixtures.h"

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

}  // namespace
