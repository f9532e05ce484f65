// RIFF/RIFX WAVE reading and the format-tag table.
#include <gtest/gtest.h>

#include "headers/headers.h"
#include "headers/other_readers.h"
#include "other_formats_support.h"
#include "support/bytes.h"

namespace {

using fixture::Bytes;
using fixture::chunk;
using fixture::container;
using fixture::Order;
using other_formats::Facts;

// Builds WAVE files in either byte order and checks what the RIFF reader makes of them.
// fmt_content() and wave() put the chunks together, read_riff() sends the file through the
// dispatcher, and the tests then query the header state that read left behind. Besides the plain
// layout, the tests cover extra chunks, sizes that do not match the file and the mapping from
// format tag to sample format. riff_cases() offers two well-formed files to tests that run the
// fixtures again.
Bytes fmt_content(Order order, int tag, int chans, int srate, int align, int bits) {
  // The content is 16 bytes, which makes the chunk span 12..35. In a file without extra chunks
  // this puts the data size field at 40 and the samples at 44.
  Bytes b;
  if (order == Order::little)
    b.le16(tag).le16(chans).le32(srate).le32(srate * align).le16(align).le16(bits);
  else
    b.be16(tag).be16(chans).be32(srate).be32(srate * align).be16(align).be16(bits);
  return b;
}

// data_size is the size written in the chunk header and data_bytes the amount really present, so a
// test can make them disagree. The extra chunks go between the format and the data, which lets
// them hold an earlier data chunk.
Bytes wave(Order order, int tag, int chans, int bits, std::uint32_t data_size, std::size_t data_bytes,
           const Bytes& extra = {}) {
  // Bits are rounded up to whole bytes: 12 bits take 2 bytes per sample, so two channels would
  // align to 4.
  int align = chans * ((bits + 7) / 8);
  Bytes chunks = chunk("fmt ", fmt_content(order, tag, chans, 44100, align, bits), order);
  chunks.append(extra);
  chunks.append(chunk("data", Bytes{}.zeros(data_bytes), order, data_size));
  return container(order == Order::little ? "RIFF" : "RIFX", "WAVE", chunks, order);
}

int read_riff(const std::string& path) { return other_formats::read_as(path, mus_riff); }

// With 4000 bytes of data the file is 4044 bytes long, and the form size is 8 less because it
// leaves out the id and the size field itself.
TEST(RiffReader, StandardWaveGivesItsOffsetsAndFields) {
  fixture::TempDir dir;
  ASSERT_EQ(read_riff(dir.write("a.wav", wave(Order::little, 1, 2, 16, 4000, 4000))), 0);
  other_formats::expect_facts(Facts{44, 2, 44100, mus_lshort, 2000}, "wave");
  EXPECT_EQ(header_state().data_size_field_offset, 40);
  EXPECT_EQ(mus_header_bits_per_sample(), 16);
  EXPECT_EQ(mus_header_block_align(), 4);
  EXPECT_EQ(mus_header_format_in_header(), 1);
  EXPECT_EQ(mus_header_true_file_length(), 4044);
  EXPECT_EQ(header_state().form_size, 4036);
  EXPECT_EQ(mus_header_type_specifier(), 0x45564157);  // "WAVE" read little-endian
}

TEST(RiffReader, RifxReadsEveryNumberBigEndian) {
  fixture::TempDir dir;
  ASSERT_EQ(read_riff(dir.write("a.wav", wave(Order::big, 1, 2, 16, 4000, 4000))), 0);
  other_formats::expect_facts(Facts{44, 2, 44100, mus_bshort, 2000}, "rifx");
}

// The chunks of odd length check that the walk skips the pad byte. The 7-byte inst chunk takes 8 +
// 7 + 1 = 16 bytes; missing the pad would put every later chunk off by one.
TEST(RiffReader, FirstDataChunkWinsAndTheOtherChunksAreRead) {
  Bytes extra = chunk("fact", Bytes{}.le32(123), Order::little);
  extra.append(chunk("inst", Bytes{0xFF, 0x85, 0, 0, 0, 0, 0}, Order::little));
  extra.append(chunk("clm ", Bytes{}.text("hello"), Order::little));  // odd: padded
  extra.append(chunk("LIST", Bytes{}.text("INFOINAM").le32(4).text("abc"), Order::little));
  // This 10-byte chunk comes before the 20-byte one that wave() adds, so 5 samples at 110 prove
  // that the first is kept and the second does not replace it.
  extra.append(chunk("data", Bytes{}.zeros(10), Order::little));
  fixture::TempDir dir;
  ASSERT_EQ(read_riff(dir.write("a.wav", wave(Order::little, 1, 1, 16, 20, 20, extra))), 0);
  // fmt 12..35, fact 36..47, inst 48..63, clm 64..77, LIST 78..101, data 102..119, data 120..
  other_formats::expect_facts(Facts{110, 1, 44100, mus_lshort, 5}, "two data chunks");
  EXPECT_EQ(mus_header_fact_samples(), 123);
  // Both bytes have their top bit set to show that they are read unsigned; sign extension would
  // give -1 and -123.
  EXPECT_EQ(mus_header_base_note(), 255);
  EXPECT_EQ(mus_header_base_detune(), 0x85);
  // Comment ends are inclusive: the five letters occupy 72..76, and the pad byte at 77 is left
  // out.
  EXPECT_EQ(mus_header_comment_start(), 72);
  EXPECT_EQ(mus_header_comment_end(), 76);
  EXPECT_EQ(mus_header_aux_comment_start(0), 86);
  EXPECT_EQ(mus_header_aux_comment_end(0), 100);
}

// The header claims 100000 bytes but only 1000 follow offset 44, so 500 samples of 16 bits are
// expected.
TEST(RiffReader, DataSizePastTheFileCountsToTheFileEnd) {
  fixture::TempDir dir;
  ASSERT_EQ(read_riff(dir.write("a.wav", wave(Order::little, 1, 2, 16, 100000, 1000))), 0);
  other_formats::expect_facts(Facts{44, 2, 44100, mus_lshort, 500}, "data past end");
}

TEST(RiffReader, StreamingPlaceholderSizeEndsTheWalkAndCountsToTheFileEnd) {
  // Writers that cannot seek back leave 0xFFFFFFFF in the data size.
  fixture::TempDir dir;
  // As a signed 32-bit number this size is -1, so it can neither be used as a length nor added to
  // the position to find a next chunk.
  ASSERT_EQ(read_riff(dir.write("a.wav", wave(Order::little, 1, 1, 16, 0xFFFFFFFF, 1000))), 0);
  other_formats::expect_facts(Facts{44, 1, 44100, mus_lshort, 500}, "placeholder");
}

// The read still returns 0 here, unlike the FORM readers' rows for a missing body. The format
// facts are kept, but location and samples stay 0 because the data chunk behind the bad size is
// not reached.
TEST(RiffReader, HugeChunkSizeBeforeTheDataEndsTheWalk) {
  Bytes chunks = chunk("fmt ", fmt_content(Order::little, 1, 1, 8000, 2, 16), Order::little);
  chunks.append(chunk("junk", Bytes{}.zeros(8), Order::little, 0x80000000));
  chunks.append(chunk("data", Bytes{}.zeros(8), Order::little));
  fixture::TempDir dir;
  ASSERT_EQ(read_riff(dir.write("a.wav", container("RIFF", "WAVE", chunks, Order::little))), 0);
  other_formats::expect_facts(Facts{0, 1, 8000, mus_lshort, 0}, "huge chunk");
}

// The data ends at 52 and two stray bytes follow. They must neither fail the read nor add to the 4
// samples already found.
TEST(RiffReader, FileEndingInsideAChunkHeaderStopsTheWalk) {
  Bytes file = wave(Order::little, 1, 1, 16, 8, 8);
  file.text("LI");  // four bytes short of a chunk header
  fixture::TempDir dir;
  ASSERT_EQ(read_riff(dir.write("a.wav", file)), 0);
  other_formats::expect_facts(Facts{44, 1, 44100, mus_lshort, 4}, "cut header");
}

TEST(RiffReader, EncodingsOfTheFormatTag) {
  struct Row {
    int tag, bits, format;
  };
  // Some rows fix less obvious results: 12-bit samples of tag 1 map to unsigned bytes, 64-bit
  // floats get the 32-bit float format, and tag 7 with 16 bits is unknown although 0x101 with 16
  // bits is mu-law.
  const Row rows[] = {{1, 8, mus_ubyte},   {1, 12, mus_ubyte},     {1, 24, mus_l24int},  {1, 32, mus_lint},
                      {3, 32, mus_lfloat}, {3, 64, mus_lfloat},    {6, 8, mus_alaw},     {7, 8, mus_mulaw},
                      {7, 16, -1},         {0x101, 16, mus_mulaw}, {0x102, 8, mus_alaw}, {2, 4, -1}};
  fixture::TempDir dir;
  for (const Row& row : rows) {
    ASSERT_EQ(read_riff(dir.write("a.wav", wave(Order::little, row.tag, 1, row.bits, 48, 48))), 0);
    EXPECT_EQ(mus_header_data_format(), row.format) << "tag " << row.tag << " bits " << row.bits;
    // 48 bytes divide evenly by sample sizes of 1, 2, 3 and 4. Rows with format -1 divide as well,
    // so the size returned for it must not be 0.
    EXPECT_EQ(mus_header_samples(), 48 / mus_data_format_bytes_per_sample(row.format));
  }
}

// The last argument is true for little-endian. Unsigned bytes have no byte order, so 8 bits give
// the same format as in the little-endian rows above.
TEST(RiffReader, WaveToFormatFollowsTheByteOrder) {
  EXPECT_EQ(wave_to_format(1, 16, false), mus_bshort);
  EXPECT_EQ(wave_to_format(1, 24, false), mus_b24int);
  EXPECT_EQ(wave_to_format(1, 32, false), mus_bint);
  EXPECT_EQ(wave_to_format(3, 32, false), mus_bfloat);
  EXPECT_EQ(wave_to_format(1, 8, false), mus_ubyte);
  EXPECT_EQ(wave_to_format(6, 16, true), -1);
  EXPECT_EQ(wave_to_format(0, 16, true), -1);
}

}  // namespace

// These rows are only handed out here, not instantiated as tests; the same two files are checked
// directly at the top of the RiffReader tests.
std::vector<other_formats::Case> other_formats::riff_cases() {
  return {{"riff_wave",
           mus_riff,
           [] { return wave(Order::little, 1, 2, 16, 4000, 4000); },
           {44, 2, 44100, mus_lshort, 2000}},
          {"rifx_wave",
           mus_riff,
           [] { return wave(Order::big, 1, 2, 16, 4000, 4000); },
           {44, 2, 44100, mus_bshort, 2000}}};
}
