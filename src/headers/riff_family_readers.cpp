// RIFF containers other than WAVE: SoundFont 2 banks ("sfbk") and AVI.
#include <cstdint>

#include "headers/chunk_walk.h"
#include "headers/file_bytes.h"
#include "headers/headers.h"
#include "headers/other_readers.h"
#include "headers/reader_support.h"

namespace {

constexpr ByteOrder le = ByteOrder::little;
constexpr std::int64_t riff_first_chunk = 12;

void report_confused(const char* format, std::int64_t position) {
  mus_report_error(mus_header_read_failed, format, clamp_to_int32(position), MUS_LOC("headers"));
}

// ---- SoundFont -----------------------------------------------------------------
constexpr int sample_header_bytes = 46;

struct SoundFontScan {
  bool rate_found = false;
  bool data_found = false;
  std::int64_t largest_end = -1;  // in sample points
};

// "shdr": 46-byte sample headers up to the terminal one (end 0) or the first
// that is not a mono sample (type 1).
void read_sample_headers(FileBytes& bytes, const ChunkAt& shdr, SoundFontScan& scan) {
  std::int64_t limit = shdr.content() + shdr.size_bytes;
  for (std::int64_t at = shdr.content(); at + sample_header_bytes <= limit; at += sample_header_bytes) {
    auto end = bytes.s32(at + 24, le);
    auto type = bytes.u16(at + 44, le);
    if (!end || !type || *type != 1 || *end == 0) return;
    if (!scan.rate_found) {
      header_state().srate = bytes.s32(at + 36, le).value_or(0);
      scan.rate_found = true;
    }
    if (*end > scan.largest_end) scan.largest_end = *end;
  }
}

ChunkWalkResult read_pdta_list(FileBytes& bytes, const ChunkAt& list, SoundFontScan& scan) {
  return walk_chunks(bytes, list.content() + 4, list.content() + list.size_bytes, [&](const ChunkAt& chunk) {
    if (bytes.matches(chunk.position, "shdr")) read_sample_headers(bytes, chunk, scan);
    return true;
  });
}

// ---- AVI -------------------------------------------------------------------------
constexpr int avi_list_depth = 8;  // hdrl > strl > strf is three deep

struct AviScan {
  bool rate_found = false;
  bool data_found = false;
  bool audio_stream = true;  // the last "strh" of the list described audio
};

void read_avi_strf(FileBytes& bytes, const ChunkAt& strf, AviScan& scan) {
  HeaderState& st = header_state();
  std::int64_t format = strf.content();
  auto tag = bytes.s16(format, le);
  if (!tag) return;
  st.format_in_header = *tag;
  st.chans = bytes.s16(format + 2, le).value_or(st.chans);
  st.srate = bytes.s32(format + 4, le).value_or(st.srate);
  bool pcm16 = *tag == 1 && bytes.s16(format + 14, le).value_or(0) == 16;
  st.data_format = pcm16 ? mus_lshort : -1;
  scan.rate_found = true;
}

// The sound data of "movi" lies in chunks named "##wb" (stream number, wave bytes).
ChunkWalkResult find_avi_sound(FileBytes& bytes, const ChunkAt& movi, AviScan& scan) {
  return walk_chunks(bytes, movi.content() + 4, movi.content() + movi.size_bytes, [&](const ChunkAt& chunk) {
    if (bytes.u8(chunk.position + 2).value_or(0) != 'w' || bytes.u8(chunk.position + 3).value_or(0) != 'b')
      return true;
    header_state().data_location = chunk.position;
    scan.data_found = true;
    return false;
  });
}

ChunkWalkResult walk_avi_list(FileBytes& bytes, std::int64_t start, std::int64_t end, int depth,
                              AviScan& scan) {
  scan.audio_stream = true;
  ChunkWalkResult inner{ChunkWalkEnd::done, 0};
  ChunkWalkResult outer = walk_chunks(bytes, start, end, [&](const ChunkAt& chunk) {
    if (bytes.matches(chunk.position, "LIST")) {
      if (bytes.matches(chunk.content(), "movi"))
        inner = find_avi_sound(bytes, chunk, scan);
      else if (depth < avi_list_depth)
        inner =
            walk_avi_list(bytes, chunk.content() + 4, chunk.content() + chunk.size_bytes, depth + 1, scan);
      if (inner.end == ChunkWalkEnd::confused) return false;
    } else if (bytes.matches(chunk.position, "strh")) {
      scan.audio_stream = bytes.matches(chunk.content(), "auds");
    } else if (bytes.matches(chunk.position, "strf") && scan.audio_stream) {
      read_avi_strf(bytes, chunk, scan);
    }
    return !(scan.rate_found && scan.data_found);
  });
  return inner.end == ChunkWalkEnd::confused ? inner : outer;
}

}  // namespace

int read_soundfont_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.data_format = mus_lshort;
  st.chans = 1;
  st.srate = 0;
  st.data_location = 0;
  SoundFontScan scan;
  ChunkWalkResult inner{ChunkWalkEnd::done, 0};
  ChunkWalkResult walk = walk_chunks(bytes, riff_first_chunk, file_bytes, [&](const ChunkAt& chunk) {
    if (!bytes.matches(chunk.position, "LIST")) return true;
    if (bytes.matches(chunk.content(), "sdta")) {
      // "LIST" size "sdta" "smpl" size: the samples follow.
      st.data_location = chunk.position + 20;
      scan.data_found = true;
    } else if (bytes.matches(chunk.content(), "pdta")) {
      inner = read_pdta_list(bytes, chunk, scan);
      if (inner.end == ChunkWalkEnd::confused) return false;
    }
    return !(scan.rate_found && scan.data_found);
  });
  if (inner.end == ChunkWalkEnd::confused) walk = inner;
  if (walk.end == ChunkWalkEnd::confused) {
    report_confused("SoundFont header chunks confused at %d\n  [%s[%d] %s]", walk.position);
    return -1;
  }
  if (!scan.rate_found) return -1;
  if (scan.largest_end >= 0)
    st.samples = scan.largest_end;
  else
    set_samples_from_data_bytes(file_bytes - st.data_location);
  return 0;
}

int read_avi_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.data_format = -1;
  st.chans = 1;
  st.srate = 0;
  st.data_location = 0;
  AviScan scan;
  ChunkWalkResult walk = walk_avi_list(bytes, riff_first_chunk, file_bytes, 0, scan);
  if (walk.end == ChunkWalkEnd::confused) {
    report_confused("AVI header chunks confused at %d\n  [%s[%d] %s]", walk.position);
    return -1;
  }
  st.samples = 0;  // the sound is spread over interleaved chunks: no count
  return 0;
}
