// Headers from our own writers read back by our readers: for every header
// type the module writes and every data format its writer accepts, the
// reader finds the same layout. NIST is the exception: its header keeps only
// the sample width, a byte order ("10" for the big-endian integers, "01"
// for everything else) and, for signed bytes, mu-law and A-law, the sample
// coding; the reader knows no 8-byte samples, so every other format reads
// back as the integer of its width (1 byte without a coding: mu-law).
#include "header_fixtures.h"

namespace {

using fixture::Bytes;
using header_test::HeaderReadTest;

class WriteReadRoundTrip : public HeaderReadTest {};

// What the NIST reader makes of each data format the writer was given,
// written out rather than derived from the reader's rule.
struct NistReading {
  int written;
  int read;
};
constexpr NistReading nist_readings[] = {
    // 1 byte: by the sample coding, mu-law without one.
    {mus_mulaw, mus_mulaw},
    {mus_byte, mus_byte},
    {mus_alaw, mus_alaw},
    {mus_ubyte, mus_mulaw},
    {mus_l12int, mus_mulaw},
    // 2 to 4 bytes: "10" only for the big-endian integers.
    {mus_bshort, mus_bshort},
    {mus_lshort, mus_lshort},
    {mus_ubshort, mus_lshort},
    {mus_ulshort, mus_lshort},
    {mus_b24int, mus_b24int},
    {mus_l24int, mus_l24int},
    {mus_bint, mus_bint},
    {mus_lint, mus_lint},
    {mus_bintn, mus_lint},
    {mus_lintn, mus_lint},
    {mus_bfloat, mus_lint},
    {mus_lfloat, mus_lint},
    // 8 bytes: no such width, read as bytes.
    {mus_bdouble, mus_byte},
    {mus_ldouble, mus_byte},
};

int nist_reading_of(int data_format) {
  for (const NistReading& reading : nist_readings) {
    if (reading.written == data_format) return reading.read;
  }
  ADD_FAILURE() << "no NIST reading listed for data format " << data_format;
  return mus_unknown;
}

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
      int expected_format = header_type == mus_nist ? nist_reading_of(data_format) : data_format;
      EXPECT_EQ(mus_header_type(), header_type);
      EXPECT_EQ(mus_header_data_format(), expected_format);
      EXPECT_EQ(mus_header_srate(), 22050);
      EXPECT_EQ(mus_header_chans(), 2);
      EXPECT_EQ(mus_header_samples(),
                mus_bytes_to_samples(expected_format, mus_samples_to_bytes(data_format, samples)));
      EXPECT_EQ(mus_header_true_file_length(), static_cast<int>(bytes.size()));
    }
  }
  EXPECT_GT(accepted, 30);
}

}  // namespace
