// Rows for the header types read by walking blocks or chunks, or by scanning
// header text: VOC, SoundFont, AVI, ASF, Comdisco, snack, PVF, ESPS,
// SBStudioII and the SDX sample dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headers/headers.h"
#include "other_formats_support.h"
#include "support/bytes.h"

namespace {

using fixture::Bytes;
using fixture::chunk;
using fixture::container;
using fixture::Order;
using other_formats::Case;
using other_formats::OtherFormats;

constexpr Order le = Order::little;

// ---- VOC ---------------------------------------------------------------------
Bytes voc_preamble() { return Bytes{}.text("Creative Voice File\x1A").le16(26).le16(0x010A).le16(0x1129); }

// The 3-byte length counts the content only, not the type byte and the length itself. After the
// 26-byte preamble the first block's content therefore starts at 30, and the next block at 30 plus
// that length.
Bytes voc_block(int type, const Bytes& content) {
  return Bytes{}.u8(type).le24(content.size()).append(content);
}

// The rate is 1000000 / (256 - time_constant): 156 gives 10000 and 0x83 (131) gives 8000. The two
// parameter bytes count in the block length, and the rows expect that length less one as samples:
// 100 data bytes make a length of 102 and 101 samples.
Bytes voc_type1(int time_constant, int codec, std::size_t data_bytes) {
  return voc_block(1, Bytes{}.u8(time_constant).u8(codec).zeros(data_bytes));
}

// Twelve parameter bytes precede the data, so 100 data bytes make a length of 112 and the 8-bit
// row expects 111 samples. With 16 bits, 200 data bytes make 212, and 105 samples are expected. A
// channel count of 0 is expected to read as 1.
Bytes voc_type9(int srate, int bits, int chans, int codec, std::size_t data_bytes) {
  return voc_block(9, Bytes{}.le32(srate).u8(bits).u8(chans).le16(codec).zeros(4).zeros(data_bytes));
}

// ---- SoundFont and AVI -----------------------------------------------------------
Bytes list(const std::string& type, const Bytes& chunks) {
  // The four-letter type is part of the list's content, so the first chunk inside starts 12 bytes
  // after the start of the list.
  return chunk("LIST", Bytes{}.text(type).append(chunks), le);
}

// One 46-byte record: a 20-byte name, the start, end and two loop positions, the rate, two pitch
// bytes, a link and the type. Only the end, rate and type vary between the fixtures.
Bytes sample_header(int end, int srate, int type) {
  return Bytes{}
      .text("sample")
      .pad_to(20)
      .le32(0)
      .le32(end)
      .le32(0)
      .le32(0)
      .le32(srate)
      .u8(60)
      .u8(0)
      .le16(0)
      .le16(type);
}

// The two sample headers state different rates, and the row expects the first one's 22050. The 200
// bytes of "smpl" are 100 samples of 16 bits, which is also the end stated by the second header.
// The third, all-zero numbers, closes the table.
Bytes soundfont_file(bool with_sample_headers) {
  Bytes info = list("INFO", chunk("ifil", Bytes{}.le16(2).le16(1), le));  // 12..35
  Bytes sdta = list("sdta", chunk("smpl", Bytes{}.zeros(200), le));       // 36..255, samples at 56
  Bytes headers =
      sample_header(60, 22050, 1).append(sample_header(100, 44100, 1)).append(sample_header(0, 0, 0));
  Bytes pdta_chunks = chunk("phdr", Bytes{}.zeros(38), le);
  // Without "shdr" there is no rate to find, so the row expects -1, although the sample position
  // 56 was already found in "sdta".
  if (with_sample_headers) pdta_chunks.append(chunk("shdr", headers, le));
  return container("RIFF", "sfbk", info.append(sdta).append(list("pdta", pdta_chunks)), le);
}

// The stream kind opens a "strh" of 56 bytes, and the format follows in "strf". A reader has to
// remember the kind from the first to know whether the second describes sound.
Bytes stream_list(const std::string& kind, const Bytes& format) {
  return list("strl", chunk("strh", Bytes{}.text(kind).zeros(52), le).append(chunk("strf", format, le)));
}

// Plain PCM in 16 bytes: 2 channels of 16 bits make 4 bytes a frame, and 22050 x 4 = 88200 bytes a
// second.
Bytes wave_format() { return Bytes{}.le16(1).le16(2).le32(22050).le32(88200).le16(4).le16(16); }

// The rows expect the data location to be the start of the "01wb" chunk itself, not its content 8
// bytes further on, and a sample count of 0.
Bytes avi_file(bool with_video) {
  Bytes streams = chunk("avih", Bytes{}.zeros(56), le);
  // The video stream comes first, so a reader that took the first "strf" for the sound format
  // would report 40, 320 and 240 as sound facts.
  if (with_video) streams.append(stream_list("vids", Bytes{}.le32(40).le32(320).le32(240).zeros(28)));
  streams.append(stream_list("auds", wave_format()));
  Bytes movi =
      list("movi", chunk("00dc", Bytes{}.zeros(10), le).append(chunk("01wb", Bytes{}.zeros(100), le)));
  return container("RIFF", "AVI ", list("hdrl", streams).append(movi), le);
}

// hdrl 12..187 (audio only), movi at 188, "00dc" at 200, "01wb" at 218.
constexpr int avi_sound_chunk = 218;
// What the video stream adds before "movi": the list's 12 bytes, "strh" with 8 + 56 and "strf"
// with 8 + 40, 124 in all. It must change with the video format in avi_file.
constexpr int avi_video_list_bytes = 8 + 4 + 64 + 48;

// ---- ASF -----------------------------------------------------------------------
Bytes asf_guid() {
  return Bytes{0xD1, 0x29, 0xE2, 0xD6, 0xDA, 0x35, 0xD1, 0x11,
               0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE};
}

// Each object holds its size 16 bytes after its start, and the size leads to the next one: 24 +
// 100 = 124, then 124 + 200 = 324, where the header object ends too. Moving one object means
// changing the size before it and the offsets inside it.
Bytes asf_file(bool stream_objects) {
  Bytes b = asf_guid().le32(324).zeros(4);  // header object: its size, objects from 24
  if (stream_objects) {
    b.put_u8(24, 0xD0).put_u8(25, 0x29).put_le32(40, 100).put_u8(100, 2);  // flag: two bytes more
    b.put_u8(124, 0xD4).put_u8(125, 0x29).put_le32(140, 200);              // h = 86
    // The 22050 and the closing 2 are the rate and channel count the row expects. Their offsets
    // are written relative to the object's start at 124.
    b.put_le32(124 + 97, 1).put_le32(124 + 129, 16).put_le32(124 + 133, 22050).put_le16(124 + 151, 2);
  } else {
    b.put_le32(40, 0);  // an object of size 0: the walk cannot advance
  }
  // The data object stands at 324 in both variants, so only the object of size 0 separates the
  // failing one. The row expects samples from 358, and 1358 - 358 = 1000 bytes are 500 samples of
  // 16 bits.
  b.put_u8(324, 0xD2).put_u8(325, 0x29).put_le32(340, 1358);
  return b.pad_to(1358);
}

// ---- text headers --------------------------------------------------------------------
const std::string comdisco_text =
    "$SIGNAL_FILE 9\n"
    "$USER_COMMENT\n"
    "made here\n"
    "$COMMON_INFO\n"
    "SPW Version        = 3.10\n"
    "Sampling Frequency  = 8.000000e+03\n"
    "$DATA_INFO\n"
    "Number of points    = 100\n";

// The items land in the $DATA_INFO section, since that section ends comdisco_text. The 800 bytes
// are 100 doubles but 200 floats; the rows expect 100 either way, the stated number of points.
Bytes comdisco_file(const std::string& items, bool with_data_line) {
  Bytes b = Bytes{}.text(comdisco_text).text(items);
  if (with_data_line) b.text("$DATA BINARY\n");
  return b.zeros(800);
}

constexpr int comdisco_comment_start = 29;  // after "$SIGNAL_FILE 9\n$USER_COMMENT\n"
const std::string comdisco_double = "Signal Type         = Double\n";
const std::string comdisco_float = "Signal Type         = Float\n";
const std::string comdisco_fixed_8 = "Fixed Point Format  = <8,0,t>\n";

// The samples begin right after the line feed of the $DATA line, so the position moves with the
// length of the items. Pass the same items as to comdisco_file.
int comdisco_data_location(const std::string& items) {
  return static_cast<int>(comdisco_text.size() + items.size() + std::string("$DATA BINARY\n").size());
}

// The text is padded to 1024 bytes, where the samples start. The 400 bytes after it are 200
// samples of 16 bits, counted over both channels; msb only picks their byte order.
Bytes snack_file(const std::string& msb) {
  return Bytes{}.text("file=samp\nsftot=16000\nmsb=" + msb + "\nnchans=2\n").pad_to(1024).zeros(400);
}

// The word at 8 is the data position, and the 2 at 144 is the count of 16-bit values in a record,
// expected back as the channels. The rate's value lies 18 bytes after the start of its name: 12
// for the padded name, 4 for the count, 2 for the type code.
Bytes esps_big_endian() {
  return Bytes{}
      .be32(0)
      .be32(0)
      .be32(1000)
      .be32(0)
      .be32(0x00006A1A)
      .put_be32(144, 2)
      .put_text(400, "record_freq")
      .put_be32(418, 0x40CF4000)
      .put_be32(422, 0)  // 16000.0
      .pad_to(1400);
}

// A generic header item as ESPS writers lay it out: a code and the name's
// length in 32-bit words, the name padded with zeros, a count, a type code
// and the value.
Bytes esps_double_item(const std::string& name, std::uint64_t value_bits) {
  // Adding 4 before dividing leaves at least one zero after the name: 11 letters take 3 words,
  // while 12 take 4. The same sum sets the padding in the next line, so the two must change
  // together.
  Bytes item = Bytes{}.le16(13).le16(static_cast<std::uint32_t>((name.size() + 4) / 4)).text(name);
  item.pad_to(4 + (name.size() + 4) / 4 * 4).le32(1).le16(1);
  return item.le32(static_cast<std::uint32_t>(value_bits)).le32(static_cast<std::uint32_t>(value_bits >> 32));
}

// Holds no record_freq, so the row expects the default rate of 8000. The 1 at 132 stands for one
// double in a record, and 592 - 512 = 80 bytes make 10 of them.
Bytes esps_little_endian() {
  return Bytes{}.le32(0).le32(0).le32(512).le32(0).le32(0x00006A1A).put_le32(132, 1).pad_to(592);
}

Bytes esps_little_endian_with_rate() {
  Bytes b = Bytes{}.le32(0).le32(0).le32(535).le32(0).le32(0x00006A1A).put_le32(144, 1).pad_to(337);
  // max_value comes first and holds 27355, so taking the first double instead of matching the name
  // would give a wrong rate. Each item is 30 bytes from 337 on, which leaves them unaligned.
  b.append(esps_double_item("max_value", 0x40DAB6C000000000))
      .append(esps_double_item("record_freq", 0x40CF400000000000));
  return b.pad_to(535).zeros(320);
}

Bytes esps_cut_before_rate() {
  // The name is there but the file ends before its value, and the stated data position of 2000 is
  // past the end as well. The row expects -1, with the default rate of 8000 still in place.
  return Bytes{}.be32(0).be32(0).be32(2000).be32(0).be32(0x00006A1A).put_text(400, "record_freq").pad_to(410);
}

Bytes sbstudio_file(int flags, bool with_sound) {
  // The flags sit at 23. The rows use 3 for 16-bit samples and 1 for bytes, so the bit of value 2
  // tells the width: the same 100 bytes are 50 samples or 100.
  Bytes b = Bytes{}.text("SND ").zeros(4).text("SNIN").pad_to(23).le16(flags).pad_to(34);
  if (with_sound) b.text("SNDT").le32(100);  // samples at 42
  return b.zeros(100);
}

Bytes sample_dump_file(int srate, int first_block_byte) {
  // 0x1A at 8, a 3-byte comment, the block at 14, samples at 37.
  Bytes b = Bytes{}.text("SDX:name").u8(0x1A).u8(0).u8(3).text("abc");
  // From the block's start at 14 the rate is at 19 and the loop's start and end are at 27 and 31.
  // The rows expect a first byte of 0 to mean 16-bit samples and 1 to have no data format, and a
  // rate of 50 to be replaced by 8000.
  b.u8(first_block_byte).zeros(4).le32(srate).zeros(4).le32(10).le32(90).u8(0).zeros(1);
  return b.pad_to(37).zeros(200);
}

// A row gives the name, the type, the builder and the expected data location, channels, rate, data
// format and samples. The result, the error text and a further check may follow; left out, the
// result is 0. Failing rows also state facts, those set before the reader gave up.
std::vector<Case> cases() {
  return {
      {"voc_type1",
       mus_voc,
       [] { return voc_preamble().append(voc_type1(156, 0, 100)); },
       {32, 1, 10000, mus_ubyte, 101}},
      {"voc_type1_adpcm_after_comment",
       mus_voc,
       [] {
         // The comment block takes 4 + 6 bytes from 26, so the sound block starts at 36 and its
         // data at 36 + 4 + 2 = 42. The comment's end at 35 leaves out its closing zero.
         return voc_preamble()
             .append(voc_block(5, Bytes{}.text("hello").u8(0)))
             .append(voc_type1(156, 1, 50));
       },
       {42, 1, 10000, -1, 51},
       0,
       "",
       [] {
         EXPECT_EQ(mus_header_comment_start(), 30);
         EXPECT_EQ(mus_header_comment_end(), 35);
         EXPECT_EQ(mus_header_format_in_header(), 1);
       }},
      {"voc_type9_stereo_16_bits",
       mus_voc,
       [] { return voc_preamble().append(voc_type9(44100, 16, 2, 4, 200)); },
       {32, 2, 44100, mus_lshort, 105}},
      {"voc_type9_mulaw",
       mus_voc,
       [] { return voc_preamble().append(voc_type9(8000, 8, 0, 7, 100)); },
       {32, 1, 8000, mus_mulaw, 111}},
      {"voc_extended_block",
       mus_voc,
       [] {
         // 256000000 / (65536 - 52736) = 20000. The terminator follows at once, so the rate and
         // channels must be kept even though no sound block is found.
         Bytes extended = voc_block(8, Bytes{}.le16(52736).u8(0).u8(1));  // 20000 Hz, stereo
         return voc_preamble().append(extended).append(voc_block(0, {}));
       },
       {0, 2, 20000, mus_ubyte, 0}},
      {"voc_extended_then_sound_block",
       mus_voc,
       [] {
         // As SoX and libsndfile write 8-bit stereo: the sound block's own
         // time constant gives the rate; its position counts both headers.
         Bytes extended = voc_block(8, Bytes{}.le16(0xC180).u8(0).u8(1));
         return voc_preamble().append(extended).append(voc_type1(0x83, 0, 100));
       },
       {40, 2, 8000, mus_ubyte, 101}},
      {"voc_cut_in_sound_block_parameters",
       mus_voc,
       [] { return voc_preamble().u8(1).le24(100); },
       {32, 1, 0, mus_ubyte, 99}},
      {"voc_type9_cut_before_its_bits",
       mus_voc,
       [] { return voc_preamble().u8(9).le24(100).le32(22050); },
       {32, 1, 22050, mus_ubyte, 99}},
      {"voc_without_sound_block",
       mus_voc,
       [] {
         // Three empty blocks and no terminator: the walk has to end with the file, and a file
         // without sound still reads with result 0.
         return voc_preamble().append(voc_block(2, {})).append(voc_block(2, {})).append(voc_block(2, {}));
       },
       {0, 1, 0, mus_ubyte, 0}},
      {"voc_cut_before_the_block_offset",
       mus_voc,
       [] { return Bytes{}.text("Creative Voice File"); },
       {0, 1, 0, mus_ubyte, 0},
       -1,
       "VOC header mangled?"},
      {"voc_cut_block_header",
       mus_voc,
       [] { return voc_preamble().u8(1).u8(10); },
       {0, 1, 0, mus_ubyte, 0},
       -1,
       "VOC header mangled?"},

      {"soundfont", mus_soundfont, [] { return soundfont_file(true); }, {56, 1, 22050, mus_lshort, 100}},
      {"soundfont_without_sample_headers",
       mus_soundfont,
       [] { return soundfont_file(false); },
       {56, 1, 0, mus_lshort, 0},
       -1},
      {"soundfont_cut_in_chunk_header",
       mus_soundfont,
       [] { return container("RIFF", "sfbk", chunk("LIST", Bytes{}.text("INFO"), le), le).text("LI"); },
       {0, 1, 0, mus_lshort, 0},
       -1,
       "SoundFont header chunks confused at 24"},

      {"avi",
       mus_avi,
       [] { return avi_file(false); },
       {avi_sound_chunk, 2, 22050, mus_lshort, 0},
       0,
       "",
       [] { EXPECT_EQ(mus_header_format_in_header(), 1); }},
      {"avi_after_a_video_stream",
       mus_avi,
       [] { return avi_file(true); },
       {avi_sound_chunk + avi_video_list_bytes, 2, 22050, mus_lshort, 0}},
      {"avi_cut_in_chunk_header",
       mus_avi,
       [] {
         // The list ends at 12 + 12 + 64 = 88, where only 3 of the 8 bytes of a chunk header are
         // left.
         return container("RIFF", "AVI ", list("hdrl", chunk("avih", Bytes{}.zeros(56), le)), le).text("LIS");
       },
       {0, 1, 0, -1, 0},
       -1,
       "AVI header chunks confused at 88"},

      {"asf", mus_asf, [] { return asf_file(true); }, {358, 2, 22050, mus_lshort, 500}},
      {"asf_object_of_size_zero", mus_asf, [] { return asf_file(false); }, {0, 1, 0, -1, 0}, -1},

      {"comdisco_double",
       mus_comdisco_spw_signal,
       [] { return comdisco_file(comdisco_double, true); },
       {comdisco_data_location(comdisco_double), 1, 8000, mus_bdouble, 100},
       0,
       "",
       [] {
         EXPECT_EQ(mus_header_comment_start(), comdisco_comment_start);
         EXPECT_EQ(mus_header_comment_end(), comdisco_comment_start + 9);
       }},
      {"comdisco_float",
       mus_comdisco_spw_signal,
       [] { return comdisco_file(comdisco_float, true); },
       {comdisco_data_location(comdisco_float), 1, 8000, mus_bfloat, 100}},
      {"comdisco_fixed_8",
       mus_comdisco_spw_signal,
       [] { return comdisco_file(comdisco_fixed_8, true); },
       {comdisco_data_location(comdisco_fixed_8), 1, 8000, mus_byte, 100}},
      {"comdisco_without_data_line",
       mus_comdisco_spw_signal,
       [] { return comdisco_file("", false); },
       {0, 1, 8000, mus_bshort, 100},
       -1},

      {"snack_smp_msb_first",
       mus_snack_smp,
       [] { return snack_file("first"); },
       {1024, 2, 16000, mus_bshort, 200}},
      {"snack_smp_msb_last",
       mus_snack_smp,
       [] { return snack_file("last"); },
       {1024, 2, 16000, mus_lshort, 200}},

      {"pvf1_16_bits",
       mus_portable_voice_format,
       [] { return Bytes{}.text("PVF1\n1 11025 16\n").zeros(100); },
       {16, 1, 11025, mus_bshort, 50}},
      {"pvf1_defaults",
       mus_portable_voice_format,
       [] { return Bytes{}.text("PVF1\n0 -1 4\n").zeros(100); },
       {12, 1, 8000, mus_byte, 100}},
      {"pvf1_32_bits",
       mus_portable_voice_format,
       [] { return Bytes{}.text("PVF1\n2 8000 32\n").zeros(100); },
       {15, 2, 8000, mus_bint, 25}},
      {"pvf1_without_line_feed",
       mus_portable_voice_format,
       [] { return Bytes{}.text("PVF1\n1 8000 16").pad_to(64); },
       {0, 1, 0, -1, 0},
       -1},
      {"pvf2",
       mus_portable_voice_format,
       [] { return Bytes{}.text("PVF2\n1 8000 16\n").zeros(10); },
       {0, 1, 0, mus_unknown, 0},
       -1},

      {"esps_big_endian", mus_esps, [] { return esps_big_endian(); }, {1000, 2, 16000, mus_bshort, 200}},
      {"esps_little_endian", mus_esps, [] { return esps_little_endian(); }, {512, 1, 8000, mus_ldouble, 10}},
      {"esps_floats_before_chars",
       mus_esps,
       [] { return esps_little_endian().put_le32(132, 0).put_le32(136, 2).put_le32(148, 1); },
       {512, 2, 8000, mus_lfloat, 20}},
      {"esps_little_endian_record_freq",
       mus_esps,
       [] { return esps_little_endian_with_rate(); },
       {535, 1, 16000, mus_lshort, 160}},
      {"esps_rate_past_the_file",
       mus_esps,
       [] { return esps_cut_before_rate(); },
       {2000, 1, 8000, -1, 0},
       -1,
       "ESPS header mangled?"},

      {"sbstudioii", mus_sbstudioii, [] { return sbstudio_file(3, true); }, {42, 1, 8000, mus_lshort, 50}},
      {"sbstudioii_bytes",
       mus_sbstudioii,
       [] { return sbstudio_file(1, true); },
       {42, 1, 8000, mus_byte, 100}},
      {"sbstudioii_without_sound",
       mus_sbstudioii,
       [] { return sbstudio_file(3, false); },
       {0, 1, 8000, -1, 78}},

      {"sample_dump",
       mus_sample_dump,
       [] { return sample_dump_file(22050, 0); },
       {37, 1, 22050, mus_ulshort, 100},
       0,
       "",
       [] {
         // No byte of the block holds a 1, so the mode is the reader's own translation, while the
         // loop's start and end come back as stored.
         EXPECT_EQ(mus_header_loop_mode(0), 1);
         EXPECT_EQ(mus_header_loop_start(0), 10);
         EXPECT_EQ(mus_header_loop_end(0), 90);
       }},
      {"sample_dump_odd_rate",
       mus_sample_dump,
       [] { return sample_dump_file(50, 1); },
       {37, 1, 8000, -1, 200}},
  };
}

INSTANTIATE_TEST_SUITE_P(Scanned, OtherFormats, ::testing::ValuesIn(cases()), other_formats::case_name);

}  // namespace

// cases() is local to this file, so other files get the rows through here. It reads the comdisco
// strings, which are built during static initialization; calling it from another file's static
// initializer could come too early.
std::vector<other_formats::Case> other_formats::scanned_cases() { return cases(); }
