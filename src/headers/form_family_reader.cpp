// The IFF family beside AIFF: Amiga 8SVX, MAUD and CSL. One walk over the
// chunks after the 12-byte container header; each type has a small handler
// per chunk it uses. The walk ends at the type's data chunk, not at the FORM
// size (writers often leave that field stale).
#include <bit>
#include <cstdint>

#include "headers/file_bytes.h"
#include "headers/headers.h"
#include "headers/other_readers.h"
#include "headers/reader_support.h"

namespace {

struct FormChunk {
  FileBytes& bytes;
  std::int64_t position;    // of the chunk's identifier
  std::int64_t size_bytes;  // the chunk's size field
  std::int64_t data_bytes;  // set by the data chunk's handler
  bool samples_stated;      // the header gives the sample count itself
};

// Returns true when the chunk was the type's data chunk (the walk ends).
using FormChunkHandler = bool (*)(FormChunk&);

struct FormFamilyType {
  ByteOrder size_order;  // of the chunk sizes and the FORM size
  int form_size_offset;
  const char* confused_message;
  FormChunkHandler handle;
};

void set_main_comment(const FormChunk& chunk) {
  header_state().comment_start = chunk.position + 8;
  header_state().comment_end = chunk.position + 8 + chunk.size_bytes - 1;
}

// Sample data follows the chunk header directly in all three types.
void set_data_chunk(FormChunk& chunk) {
  header_state().data_location = chunk.position + 8;
  chunk.data_bytes = chunk.size_bytes;
}

bool handle_svx8_chunk(FormChunk& chunk) {
  HeaderState& st = header_state();
  FileBytes& bytes = chunk.bytes;
  std::int64_t p = chunk.position;
  if (bytes.matches(p, "CHAN")) {
    // Amiga channel bits: left 2, right 4 (stereo 6); count the speakers.
    if (auto mask = bytes.s32(p + 8, ByteOrder::big))
      st.chans = std::popcount(static_cast<std::uint32_t>(*mask) & 0xFu);
  } else if (bytes.matches(p, "VHDR")) {
    if (auto srate = bytes.u16(p + 20, ByteOrder::big)) st.srate = *srate;
    if (auto compression = bytes.u8(p + 23)) {
      st.format_in_header = *compression;
      if (*compression != 0) st.data_format = -1;  // Fibonacci-delta and the like
    }
  } else if (bytes.matches(p, "ANNO") || bytes.matches(p, "NAME")) {
    set_main_comment(chunk);
  } else if (bytes.matches(p, "BODY")) {
    set_data_chunk(chunk);
    return true;
  }
  return false;
}

int maud_data_format(int bits, int compression) {
  if (bits != 8) return mus_bshort;
  switch (compression) {
    case 0:
      return mus_ubyte;
    case 2:
      return mus_alaw;
    case 3:
      return mus_mulaw;
    default:
      return -1;
  }
}

void read_maud_mhdr(FormChunk& chunk) {
  HeaderState& st = header_state();
  FileBytes& bytes = chunk.bytes;
  std::int64_t p = chunk.position;
  // The first field counts samples of all channels, not bytes.
  if (auto samples = bytes.s32(p + 8, ByteOrder::big)) {
    st.samples = *samples < 0 ? 0 : *samples;
    chunk.samples_stated = true;
  }
  auto rate_source = bytes.s32(p + 16, ByteOrder::big);
  auto rate_divisor = bytes.u16(p + 20, ByteOrder::big);
  if (rate_source && rate_divisor) st.srate = *rate_divisor == 0 ? 0 : *rate_source / *rate_divisor;
  if (auto channel_info = bytes.u16(p + 22, ByteOrder::big)) st.chans = *channel_info != 0 ? 2 : 1;
  auto bits = bytes.u16(p + 12, ByteOrder::big);
  auto compression = bytes.u16(p + 26, ByteOrder::big);
  if (bits) {
    st.bits_per_sample = *bits;
    st.data_format = maud_data_format(*bits, compression.value_or(0));
  }
  if (compression) st.format_in_header = *compression;
}

bool handle_maud_chunk(FormChunk& chunk) {
  if (chunk.bytes.matches(chunk.position, "MHDR")) {
    read_maud_mhdr(chunk);
  } else if (chunk.bytes.matches(chunk.position, "ANNO")) {
    set_main_comment(chunk);
  } else if (chunk.bytes.matches(chunk.position, "MDAT")) {
    header_state().data_location = chunk.position + 8;
    return true;
  }
  return false;
}

bool handle_csl_chunk(FormChunk& chunk) {
  HeaderState& st = header_state();
  FileBytes& bytes = chunk.bytes;
  std::int64_t p = chunk.position;
  if (bytes.matches(p, "HEDR") || bytes.matches(p, "HDR8")) {
    if (auto srate = bytes.s32(p + 28, ByteOrder::little)) st.srate = *srate;
    // A channel whose peak field is 0xFFFF is absent.
    auto left = bytes.u16(p + 36, ByteOrder::little);
    auto right = bytes.u16(p + 38, ByteOrder::little);
    if (left && right) st.chans = (*left != 0xFFFF && *right != 0xFFFF) ? 2 : 1;
  } else if (bytes.matches(p, "NOTE")) {
    set_main_comment(chunk);
  } else if (bytes.matches(p, "SDA_") || bytes.matches(p, "SDAB") || bytes.matches(p, "SD_B")) {
    set_data_chunk(chunk);
    return true;
  }
  return false;
}

void report_confused(const FormFamilyType& type, std::int64_t position) {
  mus_report_error(mus_header_read_failed, type.confused_message, clamp_to_int32(position),
                   MUS_LOC("headers"));
}

int read_form_family(int descriptor, const FormFamilyType& type, int default_format, int default_chans) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  if (auto magic = bytes.s32(0, ByteOrder::little)) st.type_specifier = *magic;
  if (auto form_size = bytes.s32(type.form_size_offset, type.size_order)) st.form_size = *form_size;
  st.data_format = default_format;
  st.chans = default_chans;
  st.srate = 0;
  st.data_location = 0;
  record_true_file_length(descriptor);

  FormChunk chunk{bytes, 12, 0, 0, false};
  while (true) {
    auto size = bytes.s32(chunk.position + 4, type.size_order);
    // Running off the file before the data chunk, or a size that would not
    // move the walk forward (2^31 or more), means the chunks are not what
    // they claim to be.
    if (!size || *size < 0) {
      report_confused(type, chunk.position);
      return -1;
    }
    chunk.size_bytes = *size;
    if (type.handle(chunk)) break;
    chunk.position += chunk.size_bytes + 8 + (chunk.size_bytes & 1);
  }
  if (!chunk.samples_stated) set_samples_from_data_bytes(chunk.data_bytes);
  return 0;
}

constexpr FormFamilyType svx8_type{ByteOrder::big, 4, "IFF header chunks confused at %d\n  [%s[%d] %s]",
                                   handle_svx8_chunk};
constexpr FormFamilyType maud_type{ByteOrder::big, 4, "MAUD header bogus chunk at %d\n  [%s[%d] %s]",
                                   handle_maud_chunk};
// CSL (Kay Elemetrics): "FORM" "DS16", then a little-endian FORM size at 8.
constexpr FormFamilyType csl_type{ByteOrder::little, 8, "CSL header bogus chunk at %d\n  [%s[%d] %s]",
                                  handle_csl_chunk};

}  // namespace

int read_svx8_header(int descriptor) { return read_form_family(descriptor, svx8_type, mus_byte, 1); }
int read_maud_header(int descriptor) { return read_form_family(descriptor, maud_type, -1, 1); }
int read_csl_header(int descriptor) { return read_form_family(descriptor, csl_type, mus_lshort, 1); }
