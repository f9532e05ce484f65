// The parts of the fixed-layout types that a table row cannot say: formats
// chosen by flag bits, fallbacks for fields some writers leave empty, and
// sample counts the header states itself. A flag byte the file is too short
// for counts as 0.
#include <cstdint>

#include "headers/fixed_layout.h"
#include "headers/headers.h"
#include "headers/reader_support.h"

namespace {

constexpr ByteOrder be = ByteOrder::big;
constexpr ByteOrder le = ByteOrder::little;

void state_samples(FixedLayoutRead& read, std::int64_t samples) {
  header_state().samples = samples < 0 ? 0 : samples;
  read.samples_stated = true;
}

int paris_rule(FixedLayoutRead& read, ByteOrder order) {
  HeaderState& st = header_state();
  auto code = read.bytes.s32(16, order);
  if (code && *code == 0) {
    st.data_format = order == be ? mus_bshort : mus_lshort;
  } else if (code && *code == 2) {
    st.data_format = mus_byte;
  } else {
    st.data_format = -1;
    state_samples(read, 0);  // a packed or compressed layout: no count
  }
  return 0;
}

}  // namespace

int sndt_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  // Some writers leave the first rate word at 0 or 1 and put the rate after it.
  if (st.srate <= 1) st.srate = read.bytes.u16(22, le).value_or(st.srate);
  if (read.data_bytes < 0) read.data_bytes = read.bytes.s32(10, le).value_or(0);
  return 0;
}

int avr_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  // The rate is a 24-bit number at 23, after a byte of its own: a 16-bit
  // read at 24 would lose the rates above 65535 (88200, 96000).
  auto rate_high = read.bytes.u8(23);
  auto rate_low = read.bytes.u16(24, be);
  if (rate_high && rate_low) st.srate = (*rate_high << 16) | *rate_low;
  st.chans = read.bytes.u16(12, be).value_or(0) != 0 ? 2 : 1;
  bool sign = read.bytes.u16(16, be).value_or(0) != 0;
  if (read.bytes.u16(14, be).value_or(0) == 16)
    st.data_format = sign ? mus_bshort : mus_ubshort;
  else
    st.data_format = sign ? mus_byte : mus_ubyte;
  if (!read.bytes.has(64, 64)) {
    mus_report_error(mus_header_read_failed, "AVR header mangled?\n  [%s[%d] %s]", MUS_LOC("headers"));
    return -1;
  }
  // The length at 26 counts frames, as every AVR writer fills it.
  state_samples(read, static_cast<std::int64_t>(read.bytes.s32(26, be).value_or(0)) * st.chans);
  int length = 0;
  while (length < 64 && read.bytes.u8(64 + length).value_or(0) != 0) ++length;
  if (length > 0) {
    st.comment_start = 64;
    st.comment_end = 63 + length;
  }
  return 0;
}

int sd1_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  st.data_format = read.bytes.s16(1028, be).value_or(0) == 16 ? mus_bshort : mus_byte;
  // The comment is a Pascal string: its length byte, then the text.
  int length = read.bytes.u8(1064).value_or(0);
  if (length != 0) {
    st.comment_start = 1064;
    st.comment_end = 1063 + length;
  }
  return 0;
}

int gravis_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  if (st.chans == 0) st.chans = 1;
  int mode = read.bytes.u8(294).value_or(0);
  bool sixteen_bits = (mode & 1) != 0;
  bool unsigned_samples = (mode & 2) != 0;
  if (sixteen_bits)
    st.data_format = unsigned_samples ? mus_ulshort : mus_lshort;
  else
    st.data_format = unsigned_samples ? mus_ubyte : mus_byte;
  return 0;
}

int goldwave_rule(FixedLayoutRead& read) {
  if (read.data_bytes <= 24) read.data_bytes = read.file_bytes - header_state().data_location;
  return 0;
}

int diamondware_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  if (read.bytes.u8(31).value_or(0) != 0)
    st.data_format = -1;  // compressed
  else
    st.data_format = read.bytes.u8(35).value_or(0) == 8 ? mus_byte : mus_lshort;
  return 0;
}

int csre_adf_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  int bits = read.bytes.s16(18, le).value_or(0);
  if (bits == 16 || bits == 12)
    st.data_format = read.bytes.s16(20, le).value_or(0) != 0 ? mus_ulshort : mus_lshort;
  else
    st.data_format = -1;
  if (auto srate = read.bytes.f32(22, le)) st.srate = truncate_to_int32(*srate);
  state_samples(read, read.bytes.s32(8, le).value_or(0));
  return 0;
}

int sppack_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  FileBytes& bytes = read.bytes;
  bool described = bytes.s16(240, be).value_or(0) == 1 && bytes.u8(254).value_or(0) == 0xFC &&
                   bytes.u8(255).value_or(0) == 0x0E;
  if (!described) {
    st.data_format = -1;
    state_samples(read, 0);
    return 0;
  }
  if (auto srate = bytes.f32(244, be)) st.srate = truncate_to_int32(*srate);
  switch (bytes.s16(258, be).value_or(0)) {
    case 1:
      st.data_format = bytes.s16(256, be).value_or(0) == 16 ? mus_bshort : mus_byte;
      break;
    case 2:
      st.data_format = mus_alaw;
      break;
    case 3:
      st.data_format = mus_mulaw;
      break;
    default:
      st.data_format = -1;
      break;
  }
  return 0;
}

int farandole_rule(FixedLayoutRead& read) {
  header_state().data_format = read.bytes.u8(49).value_or(0) != 0 ? mus_lshort : mus_byte;
  return 0;
}

// Yamaha TX16W: 12-bit samples packed two to three bytes; the rate is coded.
int tx16_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  int rate_code = read.bytes.u8(23).value_or(0);
  st.srate = 16000;
  if (rate_code == 1) st.srate = 33000;
  if (rate_code == 2) st.srate = 50000;
  if (rate_code == 0) {
    int rate_bits = read.bytes.u8(26).value_or(0) & 0xFE;
    if (rate_bits == 6) st.srate = 33000;
    if (rate_bits == 16) st.srate = 50000;
  }
  st.format_in_header = mus_l12int;
  st.data_format = -1;
  state_samples(read, truncate_to_int32(static_cast<double>(read.file_bytes - 32) * 2.0 / 3.0));
  return 0;
}

int digiplayer_st3_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  int flags = read.bytes.u8(30).value_or(0);
  st.chans = (flags & 2) != 0 ? 2 : 1;
  if ((flags & 1) != 0)
    st.data_format = -1;  // packed
  else
    st.data_format = (flags & 4) != 0 ? mus_ubyte : mus_ulshort;
  return 0;
}

int paris_big_endian_rule(FixedLayoutRead& read) { return paris_rule(read, be); }
int paris_little_endian_rule(FixedLayoutRead& read) { return paris_rule(read, le); }

int digitracker_spl_rule(FixedLayoutRead& read) {
  header_state().data_format = (read.bytes.u8(60).value_or(0) & 1) != 0 ? mus_bshort : mus_byte;
  return 0;
}

// ADC/OGI: a non-zero word at 12 marks a little-endian file, and then every
// number of the header is little-endian too.
int adc_ogi_rule(FixedLayoutRead& read) {
  HeaderState& st = header_state();
  ByteOrder order = read.bytes.s32(12, le).value_or(0) != 0 ? le : be;
  st.data_format = order == le ? mus_lshort : mus_bshort;
  if (auto chans = read.bytes.s16(4, order)) st.chans = *chans;
  if (auto period = read.bytes.s16(6, order)) st.srate = *period == 0 ? 0 : 4000000 / *period;
  read.data_bytes = 2 * static_cast<std::int64_t>(read.bytes.s32(8, order).value_or(0));
  return 0;
}
