// RIFF WAVE (little-endian numbers) and RIFX (the same layout, big-endian):
// a walk over the chunks after the 12-byte container header.
#include <cstdint>

#include "headers/file_bytes.h"
#include "headers/headers.h"
#include "headers/reader_support.h"

namespace {

struct RiffWalk {
  FileBytes& bytes;
  ByteOrder order;
  std::int64_t position;    // of the chunk's identifier
  std::int64_t size_bytes;  // the chunk's size field, unsigned
  std::int64_t data_bytes;  // of the first "data" chunk
};

void read_fmt_chunk(RiffWalk& walk) {
  HeaderState& st = header_state();
  FileBytes& bytes = walk.bytes;
  std::int64_t p = walk.position;
  if (auto tag = bytes.s16(p + 8, walk.order)) st.format_in_header = *tag;
  if (auto chans = bytes.s16(p + 10, walk.order)) st.chans = *chans;
  if (auto srate = bytes.s32(p + 12, walk.order)) st.srate = *srate;
  if (auto align = bytes.s16(p + 20, walk.order)) st.block_align = *align;
  if (auto bits = bytes.s16(p + 22, walk.order)) st.bits_per_sample = *bits;
  st.data_format = wave_to_format(st.format_in_header, st.bits_per_sample, walk.order == ByteOrder::little);
}

void read_data_chunk(RiffWalk& walk) {
  HeaderState& st = header_state();
  if (st.data_location != 0) return;  // the first "data" chunk wins
  st.data_size_field_offset = walk.position + 4;
  st.data_location = walk.position + 8;
  walk.data_bytes = walk.size_bytes;
}

void read_fact_chunk(RiffWalk& walk) {
  if (auto count = walk.bytes.s32(walk.position + 8, walk.order)) header_state().fact_samples = *count;
}

void read_inst_chunk(RiffWalk& walk) {
  if (auto note = walk.bytes.u8(walk.position + 8)) header_state().base_note = *note;
  if (auto detune = walk.bytes.u8(walk.position + 9)) header_state().base_detune = *detune;
}

void read_clm_chunk(RiffWalk& walk) {
  header_state().comment_start = walk.position + 8;
  header_state().comment_end = walk.position + 8 + walk.size_bytes - 1;
}

void read_list_chunk(RiffWalk& walk) {
  if (!walk.bytes.matches(walk.position + 8, "INFO")) return;
  header_state().aux_comment_start[0] = walk.position + 8;
  header_state().aux_comment_end[0] = walk.position + walk.size_bytes + 7;
}

struct RiffChunkHandler {
  const char* id;
  void (*read)(RiffWalk&);
};

constexpr RiffChunkHandler riff_chunk_handlers[] = {
    {"fmt ", read_fmt_chunk},  {"data", read_data_chunk}, {"fact", read_fact_chunk},
    {"inst", read_inst_chunk}, {"clm ", read_clm_chunk},  {"LIST", read_list_chunk},
};

void reset_riff_fields() {
  HeaderState& st = header_state();
  st.data_format = -1;
  st.srate = st.chans = st.data_location = 0;
  st.fact_samples = st.bits_per_sample = 0;
  st.format_in_header = st.block_align = 0;
  for (int i = 0; i < aux_comment_slots; ++i) st.aux_comment_start[i] = 0;
}

void handle_riff_chunk(RiffWalk& walk) {
  for (const RiffChunkHandler& handler : riff_chunk_handlers) {
    if (walk.bytes.matches(walk.position, handler.id)) {
      handler.read(walk);
      return;
    }
  }
}

}  // namespace

int read_riff_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  ByteOrder order = bytes.matches(0, "RIFX") ? ByteOrder::big : ByteOrder::little;
  if (auto form_type = bytes.s32(8, ByteOrder::little)) st.type_specifier = *form_type;
  // RIFF sizes are unsigned 32-bit numbers.
  if (auto form_size = bytes.s32(4, order)) st.form_size = static_cast<std::uint32_t>(*form_size);
  reset_riff_fields();
  std::int64_t file_bytes = record_true_file_length(descriptor);

  RiffWalk walk{bytes, order, 12, 0, 0};
  while (walk.position < file_bytes) {
    // A file that ends inside a chunk header ends the walk with what was found.
    auto size = bytes.s32(walk.position + 4, order);
    if (!size) break;
    walk.size_bytes = static_cast<std::uint32_t>(*size);
    handle_riff_chunk(walk);
    // A chunk that runs past the end of the file ends the walk; a "data"
    // chunk of that kind (a streaming writer's placeholder size, or a cut
    // file) reads to the end of the file.
    walk.position += walk.size_bytes + 8 + (walk.size_bytes & 1);
  }

  std::int64_t data_bytes = walk.data_bytes;
  if (file_bytes < data_bytes) data_bytes = file_bytes - st.data_location;
  set_samples_from_data_bytes(data_bytes);
  return 0;
}

int wave_to_format(int format_tag, int bits_per_sample, bool little_endian) {
  switch (format_tag) {
    case 1:  // PCM; every width other than 16, 24 and 32 (8 included) reads as unsigned bytes
      if (bits_per_sample == 16) return little_endian ? mus_lshort : mus_bshort;
      if (bits_per_sample == 24) return little_endian ? mus_l24int : mus_b24int;
      if (bits_per_sample == 32) return little_endian ? mus_lint : mus_bint;
      return mus_ubyte;
    case 3:  // IEEE float, whatever width the header claims
      return little_endian ? mus_lfloat : mus_bfloat;
    case 6:
      return bits_per_sample == 8 ? mus_alaw : -1;
    case 7:
      return bits_per_sample == 8 ? mus_mulaw : -1;
    case 0x101:  // IBM mu-law
      return mus_mulaw;
    case 0x102:  // IBM A-law
      return mus_alaw;
    default:
      return -1;
  }
}
