// Block- and object-structured types outside the RIFF family: Creative VOC
// and the early ASF.
#include <cstdint>

#include "headers/file_bytes.h"
#include "headers/headers.h"
#include "headers/other_readers.h"
#include "headers/reader_support.h"

namespace {

constexpr ByteOrder le = ByteOrder::little;

// ---- VOC -----------------------------------------------------------------------
// A block: type byte, 24-bit little-endian length of what follows, content.
enum VocBlock { voc_end = 0, voc_sound = 1, voc_text = 5, voc_extended = 8, voc_sound_new = 9 };
constexpr int voc_block_header_bytes = 4;

std::optional<std::int64_t> voc_block_length(FileBytes& bytes, std::int64_t block) {
  auto low = bytes.u16(block + 1, le);
  auto high = bytes.u8(block + 3);
  if (!low || !high) return std::nullopt;
  return *low | (static_cast<std::int64_t>(*high) << 16);
}

// Extended block: the rate for a stereo or packed sound block that follows.
// A block cut short by the end of the file leaves the fields it does not
// hold as they were: no rate is made up from a missing time constant.
void read_voc_extended(FileBytes& bytes, std::int64_t block) {
  HeaderState& st = header_state();
  if (auto time_constant = bytes.u16(block + 4, le))
    st.srate = 65536 - *time_constant == 0 ? 0 : 256000000 / (65536 - *time_constant);
  if (auto stereo = bytes.u8(block + 7)) st.chans = *stereo != 0 ? 2 : 1;
  if (bytes.u8(block + 6).value_or(0) != 0) st.data_format = -1;  // packed
}

void read_voc_sound(FileBytes& bytes, std::int64_t block) {
  HeaderState& st = header_state();
  if (auto time_constant = bytes.u8(block + 4))
    st.srate = 256 - *time_constant == 0 ? 0 : 1000000 / (256 - *time_constant);
  if (auto codec = bytes.u8(block + 5)) {
    st.format_in_header = *codec;
    if (*codec != 0) st.data_format = -1;  // ADPCM
  }
}

int voc_new_format(int bits, int codec) {
  if (bits == 16) return mus_lshort;
  if (bits != 8) return -1;
  if (codec == 6) return mus_alaw;
  if (codec == 7) return mus_mulaw;
  return mus_ubyte;
}

void read_voc_sound_new(FileBytes& bytes, std::int64_t block) {
  HeaderState& st = header_state();
  if (auto srate = bytes.s32(block + 4, le)) st.srate = *srate;
  if (auto chans = bytes.u8(block + 9)) st.chans = *chans == 0 ? 1 : *chans;
  if (auto bits = bytes.u8(block + 8))
    st.data_format = voc_new_format(*bits, bytes.u16(block + 10, le).value_or(0));
}

void report_voc_mangled() {
  mus_report_error(mus_header_read_failed, "VOC header mangled?\n  [%s[%d] %s]", MUS_LOC("headers"));
}

// ---- ASF -----------------------------------------------------------------------
constexpr std::int64_t asf_first_object = 24;

struct AsfScan {
  bool flagged = false;  // two more bytes before the first sample
  bool rate_found = false;
  bool chans_found = false;
  int bits = 0;
};

void read_asf_stream_object(FileBytes& bytes, std::int64_t object, AsfScan& scan) {
  HeaderState& st = header_state();
  int h = (bytes.u8(object + 80).value_or(0) & 0x18) != 0 ? 98 : 86;
  if (auto srate = bytes.s32(object + h + 47, le)) {
    st.srate = *srate;
    scan.rate_found = true;
  }
  if (auto chans = bytes.u16(object + h + 65, le)) {
    st.chans = *chans;
    scan.chans_found = true;
  }
  scan.bits = bytes.s32(object + h + 43, le).value_or(scan.bits);
  st.format_in_header = bytes.s32(object + h + 11, le).value_or(st.format_in_header);
}

bool object_kind(FileBytes& bytes, std::int64_t object, int first, int second) {
  return bytes.u8(object).value_or(-1) == first && bytes.u8(object + 1).value_or(-1) == second;
}

}  // namespace

int read_voc_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.data_format = mus_ubyte;
  st.chans = 1;
  st.srate = 0;
  st.data_location = 0;
  std::int64_t data_bytes = 0;
  // A file that ends before the offset of its first block has no block to read.
  auto first_block = bytes.u16(20, le);
  if (!first_block) {
    report_voc_mangled();
    return -1;
  }
  // Block positions only grow (each adds its header and length), so the walk ends.
  for (std::int64_t block = *first_block; block < file_bytes;) {
    int type = bytes.u8(block).value_or(-1);
    auto length = voc_block_length(bytes, block);
    if (type < 0 || !length) {
      report_voc_mangled();
      return -1;
    }
    if (type == voc_end) break;
    if (type == voc_text) {
      st.comment_start = block + voc_block_header_bytes;
      st.comment_end = block + voc_block_header_bytes + *length - 1;
    } else if (type == voc_extended) {
      read_voc_extended(bytes, block);
    } else if (type == voc_sound || type == voc_sound_new) {
      if (type == voc_sound)
        read_voc_sound(bytes, block);
      else
        read_voc_sound_new(bytes, block);
      // Both kinds count their data from the same place, past a type 1's two
      // parameter bytes (a type 9 block's twelve are not skipped).
      st.data_location = block + 6;
      data_bytes = *length - 1;
      break;
    }
    block += voc_block_header_bytes + *length;
  }
  set_samples_from_data_bytes(data_bytes);
  return 0;
}

int read_asf_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  record_true_file_length(descriptor);
  st.chans = 1;
  st.srate = 0;
  st.data_location = 0;
  st.format_in_header = 0;
  AsfScan scan;
  std::int64_t header_bytes = bytes.s32(16, le).value_or(0);
  for (std::int64_t object = asf_first_object; object < header_bytes;) {
    // An object of no size (or less) would hold the walk in place or send it
    // back: such a header is not walked further, and not read.
    std::int32_t size = bytes.s32(object + 16, le).value_or(0);
    if (size <= 0) return -1;
    if (object_kind(bytes, object, 0xD0, 0x29)) scan.flagged = (bytes.u8(object + 76).value_or(0) & 2) != 0;
    if (object_kind(bytes, object, 0xD4, 0x29)) read_asf_stream_object(bytes, object, scan);
    if (scan.rate_found && scan.chans_found) break;
    object += size;
  }
  if (!object_kind(bytes, header_bytes, 0xD2, 0x29)) return -1;  // no data object after the header
  st.data_location = header_bytes + 32 + (scan.flagged ? 2 : 0);
  st.data_format = wave_to_format(st.format_in_header, scan.bits != 0 ? scan.bits : 8, true);
  std::int64_t data_object_bytes = bytes.s32(header_bytes + 16, le).value_or(0);
  set_samples_from_data_bytes(data_object_bytes - st.data_location);
  return 0;
}
