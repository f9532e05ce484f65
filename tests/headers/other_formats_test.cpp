// One row per further header type (or variant): a byte fixture, the reader
// the dispatcher would pick for it, and the facts the reader must find.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "headers/other_readers.h"
#include "other_formats_support.h"
#include "support/bytes.h"

namespace {

using fixture::Bytes;
using fixture::chunk;
using fixture::container;
using fixture::Order;
using other_formats::capture_report;
using other_formats::captured_reports;
using other_formats::Case;
using other_formats::Facts;
using other_formats::OtherFormats;

// Checks header readers for FORM-based and fixed-offset sound files by building each file in
// memory, writing it to a temporary directory and comparing what the reader found. Builder
// functions take the header fields that vary between rows; the other rows assemble their bytes in
// place. ReaderFindsTheFacts runs once per row of cases(), reads the file through read_as and then
// queries the header state. That state and the captured report text outlive a single row, so both
// are reset before a read and checked before the next. fixed_layout_cases() hands the same table
// to other tests.
std::uint32_t float_bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// ---- FORM family ------------------------------------------------------------
Bytes svx8_file(int compression, bool with_body) {
  // The header content is 20 bytes, so with its 8-byte chunk header it fills 12..39; changing its
  // length shifts every later offset the rows expect.
  Bytes vhdr;
  vhdr.be32(100).be32(0).be32(0).be16(22050).u8(1).u8(compression).be32(0x10000);
  Bytes chunks = chunk("VHDR", vhdr);                               // 12..39
  chunks.append(chunk("CHAN", Bytes{}.be32(6)));                    // 40..51: left and right
  chunks.append(chunk("ANNO", Bytes{}.text("hi")));                 // 52..61
  // Without the body the file ends at 62, exactly where the next chunk header would start. That is
  // the position the failing rows look for in the report.
  if (with_body) chunks.append(chunk("BODY", Bytes{}.zeros(100)));  // 62.., samples at 70
  return container("FORM", "8SVX", chunks);
}

// The expected rate is the fixed 16000 divided by rate_divisor: 2 gives 8000, and a divisor of 0
// must give rate 0 rather than a division by zero. Compression 0 leaves plain samples, 2 means
// A-law, 3 mu-law, and 5 stands for an unknown code. A channel_info of 0 is expected as mono and 1
// as stereo.
Bytes maud_file(int bits, int rate_divisor, int compression, int channel_info) {
  Bytes mhdr;
  // The leading 80 is the sample count the rows expect. The 8-bit rows still expect 80 although
  // 160 bytes of data follow, so the count comes from this field and not from the chunk size.
  mhdr.be32(80).be16(bits).be16(bits).be32(16000).be16(rate_divisor).be16(channel_info).be16(1);
  mhdr.be16(compression).zeros(12);
  Bytes chunks = chunk("MHDR", mhdr);                // 12..51
  chunks.append(chunk("MDAT", Bytes{}.zeros(160)));  // 52.., samples at 60
  return container("FORM", "MAUD", chunks);
}

// A right_peak of 0xFFFF marks the right channel as absent, so the file is mono; another value
// such as 0x200 makes it stereo. Either way the 200 data bytes count as 100 16-bit samples,
// because samples are counted over both channels together. The two ids let rows use the
// alternative chunk names.
Bytes csl_file(int right_peak, const char* header_id = "HEDR", const char* data_id = "SDA_") {
  Bytes hedr;
  hedr.zeros(20).le32(10000).zeros(4).le16(0x100).le16(right_peak);
  Bytes chunks = chunk(header_id, hedr, Order::little);              // 12..51
  chunks.append(chunk(data_id, Bytes{}.zeros(200), Order::little));  // 52.., samples at 60
  // Written by hand because here the form type comes before the size: DS16 sits at 4..7 and the
  // little-endian size at 8..11. The first chunk still starts at 12.
  return Bytes{}.text("FORM").text("DS16").le32(4 + chunks.size()).append(chunks);
}

// ---- fixed layouts ----------------------------------------------------------
Bytes paris_file(Order order, int code, int chans) {
  // The marker itself tells the byte order, and the three fields keep their offsets in both
  // orders. Only the way their bytes are written changes, so the marker and the writes must agree.
  Bytes b = Bytes{}.text(order == Order::big ? " paf" : "fap ");
  if (order == Order::big)
    b.put_be32(12, 44100).put_be32(16, code).put_be32(20, chans);
  else
    b.put_le32(12, 44100).put_le32(16, code).put_le32(20, chans);
  // Samples start at 2048. The 400 bytes after it count as 200 samples for code 0 (16 bits) and
  // 400 for code 2 (8 bits); the packed code 1 is expected to give format -1 and no samples.
  return b.pad_to(2048).zeros(400);
}

// A rate_code of 2 gives 50000 by itself. With 0 the rate is picked from rate_bits, where 7 gives
// 33000 and 0xF7 gives 16000. The length leaves 3001 bytes after the 32-byte header; at two 12-bit
// samples per three bytes that is 2000 samples, with one byte left over.
Bytes tx16_file(int rate_code, int rate_bits) {
  return Bytes{}.text("LM8953").put_u8(23, rate_code).put_u8(26, rate_bits).pad_to(3033);
}

// The text ends at 80, where the samples begin, and 30 bytes follow. Flags 0 is expected as 16-bit
// mono with 15 samples, 6 as 8-bit stereo with 30, and 1 as packed, which has format -1 and counts
// bytes.
Bytes digiplayer_file(int flags) { return Bytes{}.put_u8(30, flags).put_text(76, "SCRS").zeros(30); }

// The byte at 254 is a parameter so that a row can break the marker at 252..255. With 0 there, the
// file is still recognised but its description is not used: rate and samples stay 0 and the format
// is -1. With 0xFC, code 1 means 16-bit samples, 2 A-law, 3 mu-law, and 4 is unknown.
Bytes sppack_file(int magic_byte_254, int code = 1) {
  Bytes b;
  b.put_be16(240, 1).put_be32(244, float_bits(8000.0f)).put_u8(252, 0x40).put_u8(253, 0xC3);
  b.put_u8(254, magic_byte_254).put_u8(255, 0x0E).put_be16(256, 16).put_be16(258, code);
  return b.pad_to(512).zeros(100);
}

// The rate is stored as a period, and the rows expect 4000000 / period: 500 gives 8000 and 250
// gives 16000. A period of 0 must give rate 0 instead of dividing by it.
Bytes adc_file(bool little_endian, int period) {
  // The first word is little-endian in both variants; the fields after it follow the chosen order.
  // The last field is 1 for little-endian and 0 for big-endian, and the header ends at 16.
  Bytes b = Bytes{}.le32(0x01000800);
  if (little_endian)
    b.le16(2).le16(period).le32(50).le32(1);
  else
    b.be16(1).be16(period).be32(50).be32(0);
  return b.zeros(100);
}

// Expected facts are listed as data location, channels, rate, format and samples. Samples are
// counted over all channels: 400 bytes of 16-bit stereo make 200, not 100. Format -1 means an
// encoding the library has no code for; such rows often expect the number of data bytes as the
// count. Rows that leave out the result and the report require a return of 0 and no error report.
std::vector<Case> cases() {
  // Rows expecting -1 still list facts, which fixes what the reader leaves behind when it gives
  // up. For svx8_without_body the channels and rate from the earlier chunks remain, while location
  // and samples are 0. The position in a report is where the next chunk header was sought:
  // csl_without_data ends its only chunk at 12 + 8 + 2 = 22.
  return {
      {"svx8", mus_svx8, [] { return svx8_file(0, true); }, {70, 2, 22050, mus_byte, 100}},
      {"svx8_compressed", mus_svx8, [] { return svx8_file(1, true); }, {70, 2, 22050, -1, 100}},
      {"svx8_without_body",
       mus_svx8,
       [] { return svx8_file(0, false); },
       {0, 2, 22050, mus_byte, 0},
       -1,
       "IFF header chunks confused at 62"},
      {"svx8_huge_chunk",
       mus_svx8,
       [] { return svx8_file(0, false).append(chunk("JUNK", Bytes{}.zeros(8), Order::big, 0x80000000)); },
       {0, 2, 22050, mus_byte, 0},
       -1,
       "IFF header chunks confused at 62"},
      {"maud_without_mdat",
       mus_maud,
       [] { return container("FORM", "MAUD", chunk("MHDR", Bytes{}.be32(80).be16(16).zeros(26))); },
       {0, 1, 0, mus_bshort, 80},
       -1,
       "MAUD header bogus chunk at 52"},
      {"csl_without_data",
       mus_csl,
       [] { return Bytes{}.text("FORM").text("DS16").le32(4).text("NOTE").le32(2).text("hi"); },
       {0, 1, 0, mus_lshort, 0},
       -1,
       "CSL header bogus chunk at 22"},
      {"maud_16_bits", mus_maud, [] { return maud_file(16, 2, 0, 0); }, {60, 1, 8000, mus_bshort, 80}},
      {"maud_mulaw_stereo", mus_maud, [] { return maud_file(8, 1, 3, 1); }, {60, 2, 16000, mus_mulaw, 80}},
      {"maud_zero_rate_divisor", mus_maud, [] { return maud_file(8, 0, 2, 0); }, {60, 1, 0, mus_alaw, 80}},
      {"maud_unknown_compression", mus_maud, [] { return maud_file(8, 1, 5, 0); }, {60, 1, 16000, -1, 80}},
      {"csl_mono", mus_csl, [] { return csl_file(0xFFFF); }, {60, 1, 10000, mus_lshort, 100}},
      {"csl_stereo", mus_csl, [] { return csl_file(0x200); }, {60, 2, 10000, mus_lshort, 100}},
      {"csl_hdr8_sdab",
       mus_csl,
       [] { return csl_file(0xFFFF, "HDR8", "SDAB"); },
       {60, 1, 10000, mus_lshort, 100}},
      {"csl_sd_b", mus_csl, [] { return csl_file(0x200, "HEDR", "SD_B"); }, {60, 2, 10000, mus_lshort, 100}},

      {"smp",
       mus_smp,
       [] { return Bytes{}.text("SOUND SAMPLE").put_text(22, "note").put_le32(112, 50).zeros(100); },
       {116, 1, 8000, mus_lshort, 50}},
      {"sndt",
       mus_sndt,
       [] { return Bytes{}.text("SOUND").put_le32(8, 300).put_le16(20, 11025).pad_to(126).zeros(300); },
       {126, 1, 11025, mus_ubyte, 300}},
      {"sndt_fallback_fields",
       mus_sndt,
       [] {
         // Both primary fields are unusable here. The size at 8 has its top bit set and is stored
         // as 00 00 00 80, so reading from 10 instead gives 0x8000, with zeros kept at 12..13. The
         // rate of 1 at 20 gives way to the 8000 at 22. The file ends where the samples would
         // start, so the count rests on the header alone.
         return Bytes{}
             .text("SOUND")
             .put_le32(8, 0x80000000)
             .put_le16(12, 0)
             .put_le16(20, 1)
             .put_le16(22, 8000)
             .pad_to(126);
       },
       {126, 1, 8000, mus_ubyte, 0x8000}},
      {"avr",
       mus_avr,
       [] {
         // The rate sits in the low three bytes of the field at 22, and the 0xFF in its top byte
         // must not leak into the result. The avr_96000_hz row needs that third byte, as 96000
         // does not fit in 16 bits. The header counts frames, so 100 frames of two channels give
         // 200 samples.
         return Bytes{}
             .text("2BITname")
             .put_be16(12, 0xFFFF)
             .put_be16(14, 16)
             .put_be16(16, 0xFFFF)
             .put_be16(22, 0xFF00)
             .put_be16(24, 22050)
             .put_be32(26, 100)  // frames
             .put_text(64, "avr note")
             .pad_to(128)
             .zeros(400);
       },
       {128, 2, 22050, mus_bshort, 200}},
      {"avr_96000_hz",
       mus_avr,
       [] { return Bytes{}.text("2BIT").put_be16(14, 16).put_be32(22, 96000).put_be32(26, 10).pad_to(148); },
       {128, 1, 96000, mus_ubshort, 10}},
      {"avr_unsigned_bytes",
       mus_avr,
       [] { return Bytes{}.text("2BIT").put_be16(14, 8).put_be16(24, 8000).put_be32(26, 10).pad_to(138); },
       {128, 1, 8000, mus_ubyte, 10}},
      {"avr_cut_in_comment",
       mus_avr,
       [] { return Bytes{}.text("2BIT").put_be16(14, 8).put_be16(24, 8000).pad_to(100); },
       {128, 1, 8000, mus_ubyte, 0},
       -1,
       "AVR header mangled?"},
      {"sound_designer_1",
       mus_sound_designer_1,
       [] {
         // The note at 1065 has its length, 4, in the byte before it, so the two must change
         // together. The 200 bytes after 1336 make 100 16-bit samples.
         return Bytes{0x05, 0x38}
             .put_be32(1020, 44100)
             .put_be16(1028, 16)
             .put_u8(1064, 4)
             .put_text(1065, "note")
             .pad_to(1336)
             .zeros(200);
       },
       {1336, 1, 44100, mus_bshort, 100}},
      {"psion",
       mus_psion,
       [] { return Bytes{}.text("ALawSoundFile**").pad_to(32).zeros(50); },
       {32, 1, 8000, mus_alaw, 50}},
      {"gravis",
       mus_gravis_ultrasound_patch,
       [] {
         // The size at 247 is in bytes, so 1000 gives 500 samples of 16 bits. In the mode byte at
         // 294, bit 0 selects 16 bits and bit 1 unsigned samples, hence 3 for unsigned 16-bit.
         return Bytes{}
             .text("GF1PATCH110")
             .put_le16(247, 1000)
             .put_le16(259, 44100)
             .put_u8(294, 3)
             .pad_to(337)
             .zeros(1000);
       },
       {337, 1, 44100, mus_ulshort, 500}},
      {"gravis_signed_16_bits_stereo",
       mus_gravis_ultrasound_patch,
       [] {
         // Mode 1 keeps 16 bits but drops the unsigned bit. The channel count at 84 changes only
         // the channels: the 1000 bytes are still 500 samples in total.
         return Bytes{}
             .text("GF1PATCH110")
             .put_u8(84, 2)
             .put_le16(247, 1000)
             .put_le16(259, 22050)
             .put_u8(294, 1)
             .pad_to(337)
             .zeros(1000);
       },
       {337, 2, 22050, mus_lshort, 500}},
      {"gravis_signed_bytes",
       mus_gravis_ultrasound_patch,
       [] { return Bytes{}.text("GF1PATCH110").put_le16(247, 100).pad_to(337).zeros(100); },
       {337, 1, 0, mus_byte, 100}},
      {"goldwave",
       mus_goldwave_sample,
       [] { return Bytes{}.text("GOLD SAMPLE").put_le32(18, 22050).put_le32(22, 40).pad_to(28).zeros(60); },
       {28, 1, 22050, mus_lshort, 20}},
      {"goldwave_small_size",
       mus_goldwave_sample,
       [] { return Bytes{}.text("GOLD SAMPLE").put_le32(18, 22050).put_le32(22, 20).pad_to(28).zeros(60); },
       {28, 1, 22050, mus_lshort, 30}},
      {"diamondware",
       mus_diamondware,
       [] {
         // The header names its own data offset at 46, which must match the padding. The 400 at 38
         // is a byte count and becomes 200 samples at the 16 bits given at 35.
         return Bytes{}
             .text("DiamondWare Digitized\n")
             .put_le16(32, 11025)
             .put_u8(34, 2)
             .put_u8(35, 16)
             .put_le32(38, 400)
             .put_le32(46, 56)
             .pad_to(56)
             .zeros(400);
       },
       {56, 2, 11025, mus_lshort, 200}},
      {"diamondware_compressed",
       mus_diamondware,
       [] {
         // The nonzero byte at 31 marks compression, so the format is -1 and the 400 is taken as
         // it stands. No data follows the header, which shows that the count is not cut to the
         // file length.
         return Bytes{}
             .text("DiamondWare Digitized\n")
             .put_u8(31, 1)
             .put_le16(32, 11025)
             .put_u8(34, 1)
             .put_le32(38, 400)
             .put_le32(46, 56)
             .pad_to(56);
       },
       {56, 1, 11025, -1, 400}},
      {"srfs",
       mus_srfs,
       [] { return Bytes{}.text("SRFS").put_le32(6, 16000).pad_to(32).zeros(64); },
       {32, 1, 16000, mus_lshort, 32}},
      {"csre_adf",
       mus_csre_adf,
       [] {
         // The rate is stored as a float and its fraction is dropped, not rounded: 10000.7 gives
         // 10000. The count of 777 comes from the header, as the file ends at 512 where samples
         // would start.
         return Bytes{}
             .text("CSRE40")
             .put_le32(8, 777)
             .put_le16(18, 12)
             .put_le16(20, 1)
             .put_le32(22, float_bits(10000.7f))
             .pad_to(512);
       },
       {512, 1, 10000, mus_ulshort, 777}},
      {"sppack", mus_sppack, [] { return sppack_file(0xFC); }, {512, 1, 8000, mus_bshort, 50}},
      {"sppack_alaw", mus_sppack, [] { return sppack_file(0xFC, 2); }, {512, 1, 8000, mus_alaw, 100}},
      {"sppack_mulaw", mus_sppack, [] { return sppack_file(0xFC, 3); }, {512, 1, 8000, mus_mulaw, 100}},
      {"sppack_unknown_code", mus_sppack, [] { return sppack_file(0xFC, 4); }, {512, 1, 8000, -1, 100}},
      {"sppack_undescribed", mus_sppack, [] { return sppack_file(0); }, {512, 1, 0, -1, 0}},
      {"inrs",
       mus_inrs,
       [] { return Bytes{}.be32(0xFA460000).pad_to(512).zeros(100); },
       {512, 1, 8000, mus_lshort, 50}},
      {"farandole",
       mus_farandole,
       [] { return Bytes{}.text("FSM\xFE").put_u8(49, 1).pad_to(51).zeros(40); },
       {51, 1, 8000, mus_lshort, 20}},
      {"delusion",
       mus_delusion,
       [] { return Bytes{}.text("DDSF").pad_to(65); },
       {55, 1, 8000, mus_lshort, 5}},
      {"tx16_3033_bytes", mus_tx_16, [] { return tx16_file(2, 0); }, {32, 1, 50000, -1, 2000}},
      {"tx16_rate_bits_33000", mus_tx_16, [] { return tx16_file(0, 7); }, {32, 1, 33000, -1, 2000}},
      {"tx16_rate_bits_16000", mus_tx_16, [] { return tx16_file(0, 0xF7); }, {32, 1, 16000, -1, 2000}},
      {"sy85", mus_sy_85, [] { return Bytes{}.text("SY85").pad_to(1044); }, {1024, 1, 8000, mus_bshort, 10}},
      {"sy99", mus_sy_99, [] { return Bytes{}.text("SY80").pad_to(1044); }, {1024, 1, 8000, mus_bshort, 10}},
      {"kurzweil_2000",
       mus_kurzweil_2000,
       [] { return Bytes{}.text("PRAM").be32(300).pad_to(350); },
       {300, 1, 44100, mus_bshort, 25}},
      {"ultratracker",
       mus_ultratracker,
       [] { return Bytes{}.put_text(35, "UWFD").pad_to(94); },
       {64, 1, 8000, mus_lshort, 15}},
      {"digiplayer_st3_stereo_ubyte",
       mus_digiplayer_st3,
       [] { return digiplayer_file(6); },
       {80, 2, 8000, mus_ubyte, 30}},
      {"digiplayer_st3_ulshort",
       mus_digiplayer_st3,
       [] { return digiplayer_file(0); },
       {80, 1, 8000, mus_ulshort, 15}},
      {"digiplayer_st3_packed", mus_digiplayer_st3, [] { return digiplayer_file(1); }, {80, 1, 8000, -1, 30}},
      {"covox_v8",
       mus_covox_v8,
       [] {
         // No count is stored, so the samples are what remains after the 16-byte header: 26 - 16 =
         // 10 bytes.
         return Bytes{0xFF, 0x55, 0xFF, 0xAA}.pad_to(26);
       },
       {16, 1, 8000, mus_ubyte, 10}},
      {"paris_big_endian",
       mus_ensoniq_paris,
       [] { return paris_file(Order::big, 0, 2); },
       {2048, 2, 44100, mus_bshort, 200}},
      {"paris_little_endian",
       mus_ensoniq_paris,
       [] { return paris_file(Order::little, 2, 1); },
       {2048, 1, 44100, mus_byte, 400}},
      {"paris_packed",
       mus_ensoniq_paris,
       [] { return paris_file(Order::little, 1, 1); },
       {2048, 1, 44100, -1, 0}},
      {"digitracker_spl",
       mus_digitracker_spl,
       [] { return Bytes{}.text("DSPL").put_u8(60, 1).pad_to(61).zeros(40); },
       {61, 1, 8000, mus_bshort, 20}},
      {"deskmate",
       mus_deskmate,
       [] {
         return Bytes{0x1A, 0x00}.put_le16(14, 11025).put_le32(32, 100).pad_to(144);
       },
       {44, 1, 11025, mus_ubyte, 100}},
      {"deskmate_2500",
       mus_deskmate_2500,
       [] {
         // The data starts at 160, and the padding to 260 makes room for exactly the 100 bytes
         // announced at 46.
         return Bytes{}.text("DM").put_be16(44, 0x1A80).put_le32(46, 100).put_le16(88, 22050).pad_to(260);
       },
       {160, 1, 22050, mus_ubyte, 100}},
      {"adc_ogi_little_endian",
       mus_adc_ogi,
       [] { return adc_file(true, 500); },
       {16, 2, 8000, mus_lshort, 50}},
      {"adc_ogi_zero_period", mus_adc_ogi, [] { return adc_file(false, 0); }, {16, 1, 0, mus_bshort, 50}},
      {"adc_ogi_big_endian",
       mus_adc_ogi,
       [] { return adc_file(false, 250); },
       {16, 1, 16000, mus_bshort, 50}},
      {"quicktime",
       mus_quicktime,
       [] {
         // The file carries no rate or format, so the expected 11025 and unsigned bytes are the
         // reader's defaults. The 30 samples are the bytes from 12 to the end at 42.
         return Bytes{0, 0, 0, 0}.text("mdat").pad_to(42);
       },
       {12, 1, 11025, mus_ubyte, 30}},
  };
}

}  // namespace

namespace other_formats {

// The handler is installed only around the read and put back before the checks, so reports from
// other tests do not land in the captured text. An empty expected report demands silence, while a
// nonempty one need only occur somewhere in the text.
TEST_P(OtherFormats, ReaderFindsTheFacts) {
  const Case& c = GetParam();
  fixture::TempDir dir;
  std::string path = dir.write(c.name, c.build());
  captured_reports().clear();
  mus_error_handler_t previous = mus_set_error_handler(capture_report);
  int result = other_formats::read_as(path, c.header_type);
  mus_set_error_handler(previous);
  if (c.report.empty())
    EXPECT_EQ(captured_reports(), "");
  else
    EXPECT_NE(captured_reports().find(c.report), std::string::npos) << captured_reports();
  EXPECT_EQ(result, c.result);
  other_formats::expect_facts(c.expected, c.name);
  // The builder runs a second time here, so it must return the same bytes on each call.
  EXPECT_EQ(mus_header_true_file_length(), static_cast<int>(c.build().size()));
  // Extra checks come last and can still query the header state of this row's read.
  if (c.also) c.also();
}

}  // namespace other_formats

namespace {

// Row names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Types, OtherFormats, ::testing::ValuesIn(cases()), other_formats::case_name);

}  // namespace

// Each call builds a new vector, which is why all_cases() may move the rows out of it.
std::vector<other_formats::Case> other_formats::fixed_layout_cases() { return cases(); }
