// Questions about a sound file by its path, and opening it for reading at its
// first sample. Every question is answered from the file's table entry, so a
// reader stream's several questions read the header once.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "errors/errors.h"
#include "headers/header_state.h"
#include "headers/headers.h"
#include "io/io.h"
#include "platform/files.h"
#include "sound/sound.h"
#include "sound/sound_table.h"

namespace {

// The facts for `path` with header-reader reports kept inside the error
// context (they reach standard error without a newline).
bool facts_in_context(const char* path, SoundFileEntry* facts) {
  mus_begin_error_context();
  bool found = entry_for_path(path, facts);
  mus_end_error_context();
  return found;
}

template <typename Value, Value SoundFileEntry::*Field>
Value query(const char* path) {
  SoundFileEntry facts;
  return facts_in_context(path, &facts) ? facts.*Field : -1;
}

}  // namespace

std::int64_t mus_sound_samples(const char* path) {
  return query<std::int64_t, &SoundFileEntry::samples>(path);
}
int mus_sound_chans(const char* path) { return query<int, &SoundFileEntry::chans>(path); }
int mus_sound_srate(const char* path) { return query<int, &SoundFileEntry::srate>(path); }
int mus_sound_header_type(const char* path) { return query<int, &SoundFileEntry::header_type>(path); }
int mus_sound_data_format(const char* path) { return query<int, &SoundFileEntry::data_format>(path); }
std::int64_t mus_sound_length(const char* path) {
  return query<std::int64_t, &SoundFileEntry::true_file_length>(path);
}
std::int64_t mus_sound_data_location(const char* path) {
  return query<std::int64_t, &SoundFileEntry::data_location>(path);
}
int mus_sound_unfinished(const char* path) { return query<int, &SoundFileEntry::unfinished>(path); }

namespace {

// Reads exactly `count` bytes at `offset`; false on an error or the end of the file.
bool read_at(int fd, char* text, std::size_t count, std::int64_t offset) {
  if (platform::seek_file(fd, offset, SEEK_SET) != offset) return false;
  while (count > 0) {
    std::int64_t got = platform::read_file(fd, text, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    text += got;
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

// The comment is read through the descriptor the facts were checked
// against, so that it is the comment of the header those facts describe.
int mus_sound_comment(const char* path, char* text, int size) {
  if (text == nullptr || size <= 0) return -1;
  text[0] = '\0';
  if (path == nullptr) return -1;
  mus_begin_error_context();
  platform::FileStatus status;
  int fd = open_for_facts(path, "can't read header of", &status);
  SoundFileEntry facts;
  bool found = fd >= 0 && entry_for_descriptor(fd, path, status, &facts);
  mus_end_error_context();
  int result = found ? mus_sound_comment_of(fd, facts, text, size) : -1;
  if (fd >= 0) platform::close_file(fd);
  return result;
}

int mus_sound_comment_of(int descriptor, const SoundFileEntry& facts, char* text, int size) {
  if (text == nullptr || size <= 0) return -1;
  text[0] = '\0';
  if (facts.comment_start <= 0 || facts.comment_end < facts.comment_start) return 0;
  std::int64_t length = std::int64_t{facts.comment_end} - facts.comment_start + 1;
  if (length > INT32_MAX) length = INT32_MAX;
  auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(length, size - 1));
  std::int64_t position = platform::seek_file(descriptor, 0, SEEK_CUR);
  bool read = position >= 0 && read_at(descriptor, text, wanted, facts.comment_start);
  if (position >= 0) platform::seek_file(descriptor, position, SEEK_SET);
  text[read ? wanted : 0] = '\0';
  return read ? static_cast<int>(length) : -1;
}

namespace {
// The names of the first markers, from the MARK chunk's records: a 16-bit
// id, a 32-bit position, then a name of a count byte and its text, padded
// to an even length.
void read_marker_names(int fd, std::int64_t mark_position, SoundCues& cues) {
  std::int64_t record = mark_position + 10;
  int listed = std::min(cues.marker_count, sound_cue_marker_slots);
  for (int i = 0; i < listed; ++i) {
    char head[7];
    if (!read_at(fd, head, sizeof head, record)) return;
    auto name_bytes = static_cast<unsigned char>(head[6]);
    std::size_t kept = std::min<std::size_t>(name_bytes, sound_cue_name_bytes - 1);
    char* name = cues.markers[i].name;
    if (!read_at(fd, name, kept, record + 7)) kept = 0;
    name[kept] = '\0';
    record += 7 + name_bytes + (name_bytes % 2 == 0 ? 1 : 0);
  }
}
}  // namespace

int mus_sound_cues_of(int descriptor, SoundCues* cues) {
  if (cues == nullptr) return -1;
  std::memset(cues, 0, sizeof *cues);
  if (descriptor < 0 || initialize_sound_layer() != 0) return -1;
  // The descriptor may be a reader's: its position is put back.
  std::int64_t position = platform::seek_file(descriptor, 0, SEEK_CUR);
  if (position < 0 || platform::seek_file(descriptor, 0, SEEK_SET) != 0) return -1;
  mus_begin_error_context();
  int read = read_header_from_descriptor(descriptor);
  mus_end_error_context();
  int type = mus_header_type();
  if (read == 0 && (type == mus_aiff || type == mus_aifc)) {
    const HeaderState& hs = header_state();
    cues->marker_count = hs.marker_count;
    for (int i = 0; i < hs.marker_count && i < sound_cue_marker_slots; ++i) {
      cues->markers[i].id = hs.marker_ids[i];
      cues->markers[i].position_frames = hs.marker_positions[i];
    }
    // A loop that is off says nothing of its markers (and a header without
    // INST leaves them as the last file had them).
    for (int loop = 0; loop < 2; ++loop)
      if (hs.loop_modes[loop] != 0)
        cues->loops[loop] = {hs.loop_modes[loop], hs.loop_starts[loop], hs.loop_ends[loop]};
    std::int64_t mark_position = hs.mark_chunk_position;
    if (mark_position > 0) read_marker_names(descriptor, mark_position, *cues);
  }
  platform::seek_file(descriptor, position, SEEK_SET);
  return read == 0 ? 0 : -1;
}

int mus_sound_cues(const char* path, SoundCues* cues) {
  if (cues != nullptr) std::memset(cues, 0, sizeof *cues);
  int fd = path != nullptr ? platform::open_file(path, platform::OpenMode::read_only, 0) : -1;
  if (fd < 0) return -1;
  int result = mus_sound_cues_of(fd, cues);
  platform::close_file(fd);
  return result;
}

// A file with no channels or no rate has no duration to speak of: 0.0.
float mus_sound_duration(const char* path) {
  SoundFileEntry facts;
  if (!facts_in_context(path, &facts)) return -1.0f;
  std::int64_t samples_per_second = static_cast<std::int64_t>(facts.chans) * facts.srate;
  if (samples_per_second == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(facts.samples) / static_cast<double>(samples_per_second));
}

int mus_sound_open_input(const char* path) {
  SoundFileEntry facts;
  return mus_sound_open_input_with_facts(path, &facts);
}

// The file is opened without waiting and refused unless it is a regular
// file; the facts come from one status query of that descriptor and one
// table lookup, and the header is read through the same descriptor when the
// table holds nothing current for the path.
int mus_sound_open_input_with_facts(const char* path, SoundFileEntry* facts) {
  initialize_sound_layer();
  if (path == nullptr) {
    mus_report_error(mus_cant_open_file, "can't open (null): %s\n  [%s[%d] %s]", platform::error_text(EFAULT),
                     MUS_LOC("sound"));
    return -1;
  }
  platform::FileStatus status;
  int descriptor = open_for_facts(path, "can't open", &status);
  if (descriptor == -1) return -1;
  errno = 0;
  bool found = entry_for_descriptor(descriptor, path, status, facts);
  // A descriptor that cannot be registered (no memory for its entry) would
  // open a stream whose every read fails: that is a failed open, not a late
  // surprise for the first Read.
  // 32-bit words at full scale are read as the normalized words they are;
  // the facts keep the header's code.
  int read_format = facts->data_format;
  if (found && facts->full_scale_words == 1)
    read_format = facts->data_format == mus_bint ? mus_bintn : mus_lintn;
  bool registered = found && mus_file_register(descriptor, path, read_format, facts->datum_size,
                                               facts->data_location, facts->chans, facts->header_type) == 0;
  if (!registered) {
    // The system's text for the last system error of the header read; a
    // header that was read but not understood leaves no system error to name.
    int error = !found ? errno : ENOMEM;
    const char* reason = error != 0 ? platform::error_text(error) : "no readable header";
    mus_report_error(mus_cant_open_file, "can't open %s: %s\n  [%s[%d] %s]", path, reason, MUS_LOC("sound"));
    mus_file_close(descriptor);
    return -1;
  }
  mus_sound_seek(descriptor, facts->data_location, 0);
  return descriptor;
}

int mus_sound_open_to_describe(const char* path, SoundFileEntry* facts) {
  initialize_sound_layer();
  if (path == nullptr) {
    mus_report_error(mus_cant_open_file, "can't open (null): %s\n  [%s[%d] %s]", platform::error_text(EFAULT),
                     MUS_LOC("sound"));
    return -1;
  }
  platform::FileStatus status;
  int descriptor = open_for_facts(path, "can't open", &status);
  if (descriptor == -1) return -1;
  errno = 0;
  if (entry_for_descriptor(descriptor, path, status, facts)) return descriptor;
  int error = errno;
  const char* reason = error != 0 ? platform::error_text(error) : "no readable header";
  mus_report_error(mus_cant_open_file, "can't open %s: %s\n  [%s[%d] %s]", path, reason, MUS_LOC("sound"));
  platform::close_file(descriptor);
  return -1;
}

int mus_sound_close_input(int descriptor) { return mus_file_close(descriptor); }

// For origin 0 the offset counts 2 bytes per sample past the data location,
// whatever the data format; mus_file_seek converts.
std::int64_t mus_sound_seek(int descriptor, std::int64_t offset, int origin) {
  return mus_file_seek(descriptor, offset, origin);
}

std::int64_t mus_sound_seek_frame(int descriptor, std::int64_t frame, int chans) {
  return mus_file_seek_frame(descriptor, frame, chans);
}

int mus_sound_read_pcm(int descriptor, mus_pcm_shape shape, int chans, int frames, unsigned char* pcm,
                       unsigned char* scratch) {
  return mus_file_read_pcm(descriptor, shape, chans, frames, pcm, scratch);
}
