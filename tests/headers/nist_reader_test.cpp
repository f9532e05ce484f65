// The NIST reader: the field scan, byte orders, bytes per sample, limits.
#include "header_fixtures.h"

namespace {

using fixture::Bytes;
using header_test::HeaderReadTest;
using header_test::nist;

class NistReader : public HeaderReadTest {};

TEST_F(NistReader, HeaderOfTheHeaderWriterReadsBack) {
  std::string path = dir_.file("written.nist");
  ASSERT_EQ(write_header_to_path(path.c_str(), mus_nist, 44100, 2, 1024, 88200, mus_bshort), 0);
  ASSERT_EQ(read_header_from_path(path.c_str()), 0);
  EXPECT_EQ(mus_header_type(), mus_nist);
  EXPECT_EQ(mus_header_srate(), 44100);
  EXPECT_EQ(mus_header_chans(), 2);
  EXPECT_EQ(mus_header_data_format(), mus_bshort);
  EXPECT_EQ(mus_header_data_location(), 1024);
  EXPECT_EQ(mus_header_samples(), 88200);
  EXPECT_EQ(mus_header_type_specifier(), 0x5453494E);  // "NIST" read little-endian
}

TEST_F(NistReader, BytesPerSampleAndByteOrder) {
  struct Case {
    const char* fields;
    int data_format;
    int samples;  // 10 samples of the stated width, counted in samples of the data format
  };
  const Case cases[] = {
      {"sample_byte_format -s2 01\nsample_n_bytes -i 2\n", mus_lshort, 10},
      {"sample_byte_format -s2 10\nsample_n_bytes -i 2\n", mus_bshort, 10},
      {"sample_n_bytes -i 2\n", mus_bshort, 10},
      {"sample_byte_format -s2 01\nsample_n_bytes -i 1\n", mus_mulaw, 10},
      {"sample_byte_format -s2 01\n", mus_byte, 0},
      {"sample_n_bytes -i 3\nsample_byte_format -s2 01\n", mus_l24int, 10},
      {"sample_n_bytes -i 4\n", mus_bint, 10},
      {"sample_n_bytes -i 4\nsample_byte_format -s4 0123\n", mus_lint, 10},
      {"sample_n_bytes -i 7\n", mus_byte, 70},
      {"sample_sig_bits -i 16\nsample_n_bytes -i 4\n", mus_bshort, 10},
      {"sample_sig_bits -i 12\n", mus_mulaw, 10},
      // Both widths stated and disagreeing: the first line wins, in either order.
      {"sample_n_bytes -i 2\nsample_sig_bits -i 32\n", mus_bshort, 10},
      {"sample_sig_bits -i 24\nsample_n_bytes -i 1\n", mus_b24int, 10},
      {"sample_n_bytes -i 4\nsample_sig_bits -i 8\n", mus_bint, 10},
      {"sample_sig_bits -i 32\n", mus_bint, 10},
      // Bits are rounded down to bytes: 8 bits are one byte, 7 none, so the
      // sample_n_bytes after 7 still counts.
      {"sample_sig_bits -i 8\nsample_n_bytes -i 2\n", mus_mulaw, 10},
      {"sample_sig_bits -i 7\nsample_n_bytes -i 2\n", mus_bshort, 10},
      {"sample_sig_bits -i 7\n", mus_byte, 0},
      // Rounded down below zero too: -1 bits is -1 bytes, a width already
      // known, so sample_n_bytes no longer counts.
      {"sample_sig_bits -i -1\nsample_n_bytes -i 2\n", mus_byte, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    ASSERT_EQ(read(nist(std::string(c.fields) + "sample_count -i 10\nend_head\n")), 0);
    EXPECT_EQ(mus_header_data_format(), c.data_format);
    EXPECT_EQ(mus_header_samples(), c.samples);
  }
}

TEST_F(NistReader, SampleCodingDecidesOneByteSamples) {
  struct Case {
    const char* fields;
    int data_format;
  };
  const Case cases[] = {
      {"sample_n_bytes -i 1\n", mus_mulaw},  // without the field, as ever
      {"sample_n_bytes -i 1\nsample_coding -s3 pcm\n", mus_byte},
      {"sample_coding -s3 pcm\nsample_n_bytes -i 1\n", mus_byte},
      {"sample_n_bytes -i 1\nsample_coding -s4 ulaw\n", mus_mulaw},
      {"sample_n_bytes -i 1\nsample_coding -s6 mu-law\n", mus_mulaw},
      {"sample_n_bytes -i 1\nsample_coding -s4 alaw\n", mus_alaw},
      {"sample_n_bytes -i 1\nsample_coding -s4 ALAW\r\n", mus_alaw},
      {"sample_n_bytes -s1 1\nsample_coding -s4 alaw\n", mus_alaw},  // libsndfile's string count
      // G.711 is one byte, with or without sample_n_bytes, in every spelling.
      {"sample_coding -s4 alaw\n", mus_alaw},
      {"sample_coding -s4 ulaw\n", mus_mulaw},
      {"sample_coding -s6 mu-law\n", mus_mulaw},
      {"sample_coding -s4 ULaw\n", mus_mulaw},
      {"sample_coding -s6 MU-LAW\r\n", mus_mulaw},
      {"sample_n_bytes -i 1\nsample_coding -s26 pcm,embedded-shorten-v2.00\n", mus_mulaw},
      {"sample_n_bytes -i 1\nsample_coding -s5 pcmx\n", mus_mulaw},
      {"sample_n_bytes -i 2\nsample_coding -s3 pcm\n", mus_bshort},
      {"sample_n_bytes -i 2\nsample_coding -s4 ulaw\n", mus_bshort},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    ASSERT_EQ(read(nist(std::string(c.fields) + "sample_count -i 10\nend_head\n", 1024, 20)), 0);
    EXPECT_EQ(mus_header_data_format(), c.data_format);
    EXPECT_EQ(mus_header_samples(), 10);
  }
}

// Plain PCM names no width: without sample_n_bytes the samples have none,
// and so the file has no samples.
TEST_F(NistReader, PcmCodingWithoutWidthHasNoSamples) {
  ASSERT_EQ(read(nist("sample_coding -s3 pcm\nsample_count -i 10\nend_head\n", 1024, 20)), 0);
  EXPECT_EQ(mus_header_data_format(), mus_byte);
  EXPECT_EQ(mus_header_samples(), 0);
}

// A header as a writer's Open leaves it (end_head, a sample_count of 0,
// samples not packed) with data after it is an unfinished file whose samples
// are the whole frames that reached it. Each condition made false on its own
// gives a file that reads as its header says.
TEST_F(NistReader, UnfinishedOnlyWhenEveryConditionHolds) {
  struct Case {
    const char* what;
    const char* fields;
    std::size_t data_bytes;
    int unfinished;
    int samples;
  };
  const char* mono16 = "channel_count -i 1\nsample_n_bytes -i 2\n";
  const Case cases[] = {
      {"as opened, with data", "sample_count -i 0\nend_head\n", 101, 1, 50},
      {"as opened, less than a sample", "sample_count -i 0\nend_head\n", 1, 1, 0},
      {"as opened, no data", "sample_count -i 0\nend_head\n", 0, 0, 0},
      {"no end_head", "sample_count -i 0\n", 101, 0, 0},
      {"a count other than 0", "sample_count -i 3\nend_head\n", 101, 0, 3},
      {"packed samples", "sample_byte_format -s10 shortpack-v0\nsample_count -i 0\nend_head\n", 101, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(read(nist(std::string(mono16) + c.fields, 1024, c.data_bytes)), 0);
    EXPECT_EQ(mus_header_unfinished(), c.unfinished);
    EXPECT_EQ(mus_header_samples(), c.samples);
  }
}

// sample_count is read over all channels, unless only the frame reading
// accounts for the data: 2 channels, 2 bytes, sample_count 100 and data of
// 200 or 400 bytes.
TEST_F(NistReader, SampleCountOfFramesOnlyWhenTheDataSaysSo) {
  struct Case {
    int chans;
    const char* bytes_field;
    std::size_t data_bytes;
    int samples;
  };
  const Case cases[] = {
      {2, "sample_n_bytes -i 2", 400, 200},  // frames: 100 x 2 x 2 = 400
      {2, "sample_n_bytes -i 2", 200, 100},  // all channels: 100 x 2 = 200
      {2, "sample_n_bytes -i 2", 401, 100},  // one byte more: neither, as before
      {2, "sample_n_bytes -i 2", 399, 100},  // one byte less
      {2, "sample_n_bytes -i 2", 0, 100},
      {1, "sample_n_bytes -i 2", 400, 100},
      {3, "sample_n_bytes -i 2", 600, 300},
      {3, "sample_n_bytes -i 2", 400, 100},
      {2, "sample_n_bytes -i 1", 200, 200},
      {2, "sample_n_bytes -i 3", 600, 200},
      {2, "sample_n_bytes -i 4", 800, 200},
      {2, "sample_n_bytes -i 5", 1000, 500},  // a width without a data format: as before
      {2, "sample_n_bytes -i 7", 1400, 700},
      {2, "sample_byte_format -s10 shortpack-v0\nsample_n_bytes -i 2", 400, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.chans) + " " + c.bytes_field + " " + std::to_string(c.data_bytes));
    std::string fields = "channel_count -i " + std::to_string(c.chans) + "\n" + c.bytes_field +
                         "\nsample_count -i 100\nend_head\n";
    ASSERT_EQ(read(nist(fields, 1024, c.data_bytes)), 0);
    EXPECT_EQ(mus_header_samples(), c.samples);
  }
}

// Without a sample_count field the samples are the whole frames of the data
// after the header; a stated count, 0 included, keeps its meaning.
TEST_F(NistReader, NoSampleCountCountsTheWholeFramesOfTheData) {
  struct Case {
    const char* fields;
    std::size_t data_bytes;
    int samples;
  };
  const Case cases[] = {
      {"channel_count -i 1\nsample_n_bytes -i 2\n", 16000, 8000},
      {"channel_count -i 1\nsample_n_bytes -i 2\n", 16001, 8000},  // a part sample is not counted
      {"channel_count -i 2\nsample_n_bytes -i 2\n", 403, 200},     // nor a part frame
      {"channel_count -i 2\nsample_n_bytes -i 2\n", 3, 0},
      {"channel_count -i 1\nsample_n_bytes -i 2\n", 0, 0},
      {"channel_count -i 1\nsample_coding -s4 ulaw\n", 7, 7},
      {"sample_n_bytes -i 2\n", 10, 5},  // no channel count: whole samples
      {"channel_count -i 1\nsample_n_bytes -i 2\nsample_byte_format -s10 shortpack-v0\n", 100, 0},
      {"channel_count -i 1\nsample_n_bytes -i 2\nsample_count -i 0\n", 0, 0},
      {"channel_count -i 1\nsample_n_bytes -i 2\nsample_count -i 3\n", 16000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + std::to_string(c.data_bytes));
    ASSERT_EQ(read(nist(std::string(c.fields) + "end_head\n", 1024, c.data_bytes)), 0);
    EXPECT_EQ(mus_header_samples(), c.samples);
    EXPECT_EQ(mus_header_unfinished(), 0);
  }
}

// The largest channel count and sample count a header can state are weighed
// against the data without overflowing: the count stays over all channels.
TEST_F(NistReader, LargestCountsAreWeighedWithoutOverflow) {
  ASSERT_EQ(
      read(nist("channel_count -i 2147483647\nsample_n_bytes -i 4\nsample_count -i 2147483647\nend_head\n",
                1024, 16)),
      0);
  EXPECT_EQ(mus_header_chans(), 2147483647);
  EXPECT_EQ(mus_header_samples(), 2147483647);
}

TEST_F(NistReader, PackedFormHasNoDataFormat) {
  ASSERT_EQ(
      read(nist("sample_n_bytes -i 2\nsample_byte_format -s10 shortpack-v0\nsample_count -i 10\nend_head\n")),
      0);
  EXPECT_EQ(mus_header_format_in_header(), 2);
  EXPECT_EQ(mus_header_data_format(), -1);
}

TEST_F(NistReader, FieldsAndCommentBounds) {
  std::string fields =
      "database_id -s5 TIMIT\nsample_rate -i 16000\nchannel_count -i 1\nsample_n_bytes -i 2\n"
      "sample_count -i 1000\nend_head\n";
  ASSERT_EQ(read(nist(fields, 1024, 2000)), 0);
  EXPECT_EQ(mus_header_srate(), 16000);
  EXPECT_EQ(mus_header_chans(), 1);
  EXPECT_EQ(mus_header_samples(), 1000);
  EXPECT_EQ(mus_header_comment_start(), 16);
  EXPECT_EQ(mus_header_comment_end(), static_cast<int>(16 + fields.size() - 9 - 1));
  EXPECT_EQ(mus_header_true_file_length(), 3024);
}

TEST_F(NistReader, FieldNameFillingALineIsRejected) {
  ASSERT_EQ(read(nist(std::string(85, 'x') + " -i 1\nend_head\n")), -1);
  EXPECT_EQ(last_code(), mus_unsupported_header_type);
  EXPECT_EQ(last_error().rfind("invalid NIST header (field length = 80)?\n  [headers[", 0), 0u)
      << last_error();
  EXPECT_EQ(mus_header_type(), mus_raw);
  EXPECT_EQ(mus_header_data_format(), -1);
}

TEST_F(NistReader, LongLineContinuesAsTheNextLine) {
  std::string filler = "comment -s90 " + std::string(67, 'y');  // exactly 80 bytes
  ASSERT_EQ(read(nist(filler + "sample_rate -i 9000\nend_head\n")), 0);
  EXPECT_EQ(mus_header_srate(), 9000);
}

TEST_F(NistReader, ScanStopsAtTheHeaderLengthAndAt1024) {
  ASSERT_EQ(read(nist("sample_rate -i 8000\nchannel_count -i 2\n", 36)), 0);  // the header ends mid-line
  EXPECT_EQ(mus_header_srate(), 8000);
  EXPECT_EQ(mus_header_chans(), 0);

  std::string filler;
  while (filler.size() < 1100) filler += "pad -s3 abc\n";
  ASSERT_EQ(read(nist(filler + "sample_rate -i 9999\nend_head\n", 2048)), 0);
  EXPECT_EQ(mus_header_srate(), 0);
}

TEST_F(NistReader, FileEndingWithoutEndHead) {
  Bytes bytes = Bytes{}.text("NIST_1A\n   1024\nsample_rate -i 8000\nchannel_count -i 1");
  ASSERT_EQ(read(bytes), 0);
  EXPECT_EQ(mus_header_srate(), 8000);
  EXPECT_EQ(mus_header_chans(), 1);
  EXPECT_EQ(mus_header_samples(), 0);
}

TEST_F(NistReader, HeaderLengthIsTheEightBytesAfterTheMagic) {
  // A digit right after the eight bytes of the length is a field's, not the length's.
  ASSERT_EQ(read(Bytes{}.text("NIST_1A\n    10249\nsample_rate -i 8000\nend_head\n").pad_to(1100)), 0);
  EXPECT_EQ(mus_header_data_location(), 1024);
  EXPECT_EQ(mus_header_srate(), 8000);
}

// A field's number after more blanks or a tab, a type marker without its
// letter, and a sample_count whose text starts with "s" (taken as the
// packed forms' count of 2).
TEST_F(NistReader, FieldTextAsItComes) {
  ASSERT_EQ(read(nist("sample_rate -i  \t16000\nchannel_count - 2\nsample_n_bytes -i 2\n"
                      "sample_count -s9 shortpack\nend_head\n",
                      1024, 16)),
            0);
  EXPECT_EQ(mus_header_srate(), 16000);
  EXPECT_EQ(mus_header_chans(), 2);
  EXPECT_EQ(mus_header_samples(), 2);  // not the 8 of the whole data
}

// A field that runs to the header's end without a line break ends there:
// the first byte of the data is not taken into it.
TEST_F(NistReader, LastFieldEndsAtTheHeaderEnd) {
  std::string last = "sample_rate -i 8000";
  std::string fields = "channel_count -i 1\n";
  fields += std::string(100 - 16 - fields.size() - last.size() - 1, ' ') + "\n" + last;
  Bytes bytes = nist(fields, 100);
  bytes.text("5555");
  ASSERT_EQ(bytes.size(), std::size_t{104});
  ASSERT_EQ(read(bytes), 0);
  EXPECT_EQ(mus_header_srate(), 8000);
}

// A sample count far past any stream saturates at 2^32 before it is weighed
// by the widest sample, so that the product stays inside 64 bits (its
// readers refuse such a count).
TEST_F(NistReader, HugeCountTimesTheWidestSample) {
  ASSERT_EQ(read(nist("channel_count -i 1\nsample_n_bytes -i 2147483647\nsample_count -i 99999999999999\n"
                      "end_head\n",
                      1024, 16)),
            0);
  EXPECT_EQ(mus_header_samples(), (std::int64_t{1} << 32) * 2147483647);
  // Both at their negative ends: the product, 2^63, is one past 64 bits and
  // is held to the range, not overflowed.
  ASSERT_EQ(read(nist("channel_count -i 1\nsample_n_bytes -i -2147483648\nsample_count -i -99999999999999\n"
                      "end_head\n",
                      1024, 16)),
            0);
  EXPECT_EQ(mus_header_samples(), INT64_MAX);
}

TEST_F(NistReader, NonsenseNumbers) {
  ASSERT_EQ(read(Bytes{}.text("NIST_1A\n   abcd\nsample_rate -i 8000\nend_head\n").pad_to(100)), 0);
  EXPECT_EQ(mus_header_data_location(), 0);
  EXPECT_EQ(mus_header_srate(), 0);    // a header of length 0 holds no fields
  EXPECT_EQ(mus_header_samples(), 0);  // nor is the whole file its data
  // A header length of 1 (no fields either): the data after it is whole
  // one-byte samples.
  ASSERT_EQ(read(Bytes{}.text("NIST_1A\n      1\nsample_rate -i 8000\nend_head\n").pad_to(100)), 0);
  EXPECT_EQ(mus_header_data_location(), 1);
  EXPECT_EQ(mus_header_samples(), 99);
  ASSERT_EQ(
      read(nist("sample_rate -i 99999999999999\nsample_count -i -5\nsample_n_bytes -i 2\nchannel_count\n"
                "end_head\n")),
      0);
  EXPECT_EQ(mus_header_srate(), 2147483647);
  EXPECT_EQ(mus_header_samples(), 0);
  EXPECT_EQ(mus_header_chans(), 0);
}

}  // namespace
