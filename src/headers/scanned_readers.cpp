// Header types whose fields are found by scanning for a tag or a marker
// byte: ESPS, Sound Blaster Studio II and the SDX sample dump.
#include <cstdint>

#include "headers/file_bytes.h"
#include "headers/headers.h"
#include "headers/other_readers.h"
#include "headers/reader_support.h"

namespace {

// ---- ESPS ------------------------------------------------------------------
// Element counts per record, at 132, in the order the reader prefers them.
struct EspsElement {
  int offset;  // from 132
  int little_endian_format, big_endian_format;
};
constexpr EspsElement esps_elements[] = {
    {12, mus_lshort, mus_bshort},
    {0, mus_ldouble, mus_bdouble},
    {4, mus_lfloat, mus_bfloat},
    {16, mus_byte, mus_byte},
};

void read_esps_elements(FileBytes& bytes, ByteOrder order) {
  HeaderState& st = header_state();
  for (const EspsElement& element : esps_elements) {
    std::int32_t count = bytes.s32(132 + element.offset, order).value_or(0);
    if (count != 0) {
      st.chans = count;
      st.data_format = order == ByteOrder::little ? element.little_endian_format : element.big_endian_format;
      return;
    }
  }
}

// The generic header item "record_freq" holds the rate as a double, eight
// bytes on from the last letter of its name: the name is padded to whole
// 32-bit words (12 bytes), then come a 32-bit count and a 16-bit type code.
// Returns -1 when the value lies beyond the file.
int read_esps_record_freq(FileBytes& bytes, ByteOrder order, std::int64_t end) {
  constexpr std::int64_t first_item = 333;
  constexpr std::int64_t name_bytes = 11;  // "record_freq"
  constexpr std::int64_t value_offset = name_bytes - 1 + 8;
  for (std::int64_t at = first_item; at + name_bytes <= end; ++at) {
    if (bytes.u8(at).value_or(-1) < 0) break;
    if (!bytes.matches(at, "record_freq")) continue;
    auto srate = bytes.f64(at + value_offset, order);
    if (!srate) {
      mus_report_error(mus_header_read_failed, "ESPS header mangled?\n  [%s[%d] %s]", MUS_LOC("headers"));
      return -1;
    }
    header_state().srate = truncate_to_int32(*srate);
    break;
  }
  return 0;
}

// ---- Sound Blaster Studio II -------------------------------------------------
constexpr std::int64_t sbstudio_scan_first = 8;
constexpr std::int64_t sbstudio_scan_last = 263;
constexpr std::int64_t sbstudio_snin_bytes = 26;

void read_sbstudio_flags(FileBytes& bytes, std::int64_t tag) {
  int flags = bytes.u16(tag + 15, ByteOrder::little).value_or(0);
  if ((flags & 1) == 0)
    header_state().data_format = -1;  // packed
  else if ((flags & 2) == 0)
    header_state().data_format = mus_byte;
}

// ---- SDX sample dump ---------------------------------------------------------
constexpr std::int64_t sample_dump_scan_bytes = 256;

void read_sample_dump_block(FileBytes& bytes, std::int64_t block) {
  HeaderState& st = header_state();
  std::int32_t srate = bytes.s32(block + 5, ByteOrder::little).value_or(0);
  st.srate = (srate < 100 || srate > 100000) ? 8000 : srate;
  if (bytes.u8(block + 21).value_or(-1) == 0) {
    st.loop_modes[0] = 1;
    st.loop_starts[0] = bytes.s32(block + 13, ByteOrder::little).value_or(0);
    st.loop_ends[0] = bytes.s32(block + 17, ByteOrder::little).value_or(0);
  }
  st.data_format = bytes.u8(block).value_or(-1) == 0 ? mus_ulshort : -1;
}

}  // namespace

int read_esps_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  // The check word 0x00006A1A at 16 shows the writer's byte order.
  ByteOrder order = bytes.u8(18).value_or(0) == 0 ? ByteOrder::little : ByteOrder::big;
  st.data_location = bytes.s32(8, order).value_or(0);
  st.chans = 1;
  st.srate = 8000;
  read_esps_elements(bytes, order);
  if (read_esps_record_freq(bytes, order, st.data_location) != 0) return -1;
  if (st.srate == 0) st.srate = 8000;
  set_samples_from_data_bytes(file_bytes - st.data_location);
  return 0;
}

int read_sbstudioii_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.data_format = mus_lshort;
  st.chans = 1;
  st.srate = 8000;
  st.data_location = 0;
  std::int64_t data_bytes = file_bytes - 56;
  bool found_sound = false;
  for (std::int64_t at = sbstudio_scan_first; at <= sbstudio_scan_last && bytes.has(at, 1); ++at) {
    if (bytes.matches(at, "SNIN")) {
      read_sbstudio_flags(bytes, at);
      at += sbstudio_snin_bytes - 1;
    } else if (bytes.matches(at, "SNDT")) {
      data_bytes = bytes.s32(at + 4, ByteOrder::little).value_or(0);
      st.data_location = at + 8;
      found_sound = true;
      break;
    }
  }
  if (!found_sound) st.data_format = -1;  // no sound data block where the header keeps it
  set_samples_from_data_bytes(data_bytes);
  return 0;
}

int read_sample_dump_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.chans = 1;
  // The name text ends at a 0x1A byte; a comment of n bytes follows, then
  // the parameter block.
  std::int64_t marker = 4;
  while (marker < sample_dump_scan_bytes && bytes.u8(marker).value_or(0x1A) != 0x1A) ++marker;
  if (marker >= sample_dump_scan_bytes || !bytes.has(marker, 1)) return -1;
  int comment_bytes = bytes.u8(marker + 2).value_or(0);
  read_sample_dump_block(bytes, marker + 3 + comment_bytes);
  st.data_location = marker + comment_bytes + 26;
  set_samples_from_data_bytes(file_bytes - st.data_location);
  return 0;
}
