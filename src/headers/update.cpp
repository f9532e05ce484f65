// Rewriting the size fields of a finished file's header in place. The
// chunked AIFC header and the NIST text are read again first, so that the
// fields are found wherever they lie; nothing is written when that read does
// not give a header whose fields can be trusted.

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "headers/headers.h"
#include "headers/writers_staging.h"
#include "io/os_calls.h"
#include "platform/files.h"

namespace {
constexpr int first_read_bytes = 32;

int report_update_failure(int descriptor, const char* what, int error_number) {
  mus_report_error(mus_write_error, "can't update header of file %d: %s: %s\n  [%s[%d] %s]", descriptor, what,
                   platform::error_text(error_number), MUS_LOC("headers"));
  return -1;
}

int report_untrusted_header(const char* kind, int descriptor, const char* why) {
  mus_report_error(mus_header_read_failed,
                   "can't update %s header of file %d: %s; nothing written\n  [%s[%d] %s]", kind, descriptor,
                   why, MUS_LOC("headers"));
  return -1;
}

bool seek_to(int descriptor, std::int64_t offset) {
  return mus_os_seek(descriptor, offset, SEEK_SET) == offset;
}

int seek_for_update(int descriptor, std::int64_t offset) {
  if (seek_to(descriptor, offset)) return 0;
  return report_update_failure(descriptor, "seek failed", errno);
}

// One write of `count` bytes, made again when a signal interrupted it before
// it wrote anything.
std::int64_t write_once(int descriptor, const void* bytes, std::size_t count) {
  ssize_t written;
  do {
    errno = 0;
    written = mus_os_write(descriptor, bytes, count);
  } while (written < 0 && errno == EINTR);
  return written;
}

// One 32-bit big-endian field at an absolute offset.
int write_be_field(int descriptor, std::int64_t offset, std::uint32_t value) {
  unsigned char bytes[4];
  put_be_int(bytes, value);
  if (seek_for_update(descriptor, offset) != 0) return -1;
  std::int64_t written = write_once(descriptor, bytes, sizeof bytes);
  if (written == static_cast<std::int64_t>(sizeof bytes)) return 0;
  return report_update_failure(descriptor, "write failed", written < 0 ? errno : ENOSPC);
}

struct SizeField {
  std::int64_t offset;
  std::uint32_t value;
};

// Fields that lie close together, as in the headers this library writes, go
// out in one write of the bytes that span them: a writer killed during its
// close then leaves the header either as it was or wholly updated, never with
// one count rewritten and another not. 0 when written, -1 after a report, and
// 1 when the fields lie too far apart (nothing is written then).
int write_fields_at_once(int descriptor, const SizeField (&fields)[3]) {
  constexpr std::int64_t span_limit = 256;
  std::int64_t first = fields[0].offset, end = fields[0].offset + 4;
  for (const SizeField& field : fields) {
    first = field.offset < first ? field.offset : first;
    end = field.offset + 4 > end ? field.offset + 4 : end;
  }
  if (end - first > span_limit) return 1;
  unsigned char span[span_limit];
  auto count = static_cast<std::size_t>(end - first);
  if (seek_for_update(descriptor, first) != 0) return -1;
  std::int64_t got = platform::read_file(descriptor, span, count);
  if (got != static_cast<std::int64_t>(count))
    return report_update_failure(descriptor, "read failed", got < 0 ? errno : EIO);
  for (const SizeField& field : fields) put_be_int(span + (field.offset - first), field.value);
  if (seek_for_update(descriptor, first) != 0) return -1;
  std::int64_t written = write_once(descriptor, span, count);
  if (written == static_cast<std::int64_t>(count)) return 0;
  return report_update_failure(descriptor, "write failed", written < 0 ? errno : ENOSPC);
}

// The first 32 bytes of the file into header_buffer, as the type readers
// expect them; the descriptor is left just after them.
bool read_first_bytes(int descriptor) {
  if (initialize_header_state() != 0) return false;
  return seek_and_read(descriptor, 0, first_read_bytes) >= 12;
}
}  // namespace

int update_header(int descriptor, int header_type, int data_size) {
  if (data_size < 0) return report_update_failure(descriptor, "negative data size", EINVAL);
  // Writes on an append-only descriptor land at the end whatever the seek
  // said: the fields would be appended to the samples instead.
  int appending = platform::appends_only(descriptor);
  if (appending < 0) return report_update_failure(descriptor, "not an open file", errno);
  if (appending != 0) return report_update_failure(descriptor, "opened for appending only", EINVAL);
  if (seek_for_update(descriptor, 0) != 0) return -1;
  switch (header_type) {
    case mus_next:
      return update_next_header(descriptor, data_size);
    case mus_aifc:
      return update_aiff_header(descriptor, data_size);
    case mus_nist:
      return update_nist_header(descriptor, data_size);
    default:
      return 0;  // IRCAM has no size field; no other type is written
  }
}

int update_next_header(int descriptor, int data_size) {
  // The data location at offset 4 stays. It must lie past the six words:
  // one inside them would make the size field a sample (or, in a file cut
  // back to no data, a write past its end).
  const char* kind = "NeXT";
  if (!read_first_bytes(descriptor))
    return report_untrusted_header(kind, descriptor, "no header at its start");
  if (get_be_uint(header_state().header_buffer + 4) < 24)
    return report_untrusted_header(kind, descriptor, "its data location lies inside its header");
  return write_be_field(descriptor, 8, static_cast<std::uint32_t>(data_size));
}

int update_aiff_header(int descriptor, int data_size) {
  const char* kind = "AIFC";
  if (!read_first_bytes(descriptor) || !match_four_chars(0, "FORM") ||
      !(match_four_chars(8, "AIFC") || match_four_chars(8, "AIFF")))
    return report_untrusted_header(kind, descriptor, "no FORM container at its start");
  HeaderState& state = header_state();
  // Offsets that the read below does not find must not survive from an
  // earlier file.
  state.frames_field_offset = 0;
  state.data_size_field_offset = 0;
  if (read_aiff_header(descriptor, 0) != 0)
    return report_untrusted_header(kind, descriptor, "reading it again failed");
  if (state.chans <= 0) return report_untrusted_header(kind, descriptor, "no channels");
  if (state.frames_field_offset <= 0 || state.data_size_field_offset <= 0)
    return report_untrusted_header(kind, descriptor, "no COMM or SSND chunk");
  if (state.data_format < mus_first_data_format)
    return report_untrusted_header(kind, descriptor, "its sample format has no data format");

  // The samples are the last thing in a finished file: the FORM and the SSND
  // chunk both end where they end. (A FORM size that did not match the file
  // before, an SSND offset field, or the frames a read recovered from an
  // unfinished header, must not carry over into the new sizes.)
  std::int64_t ssnd_start = std::int64_t{state.data_size_field_offset} - 4;
  if (state.data_location < ssnd_start + 16)
    return report_untrusted_header(kind, descriptor, "its data does not lie in its SSND chunk");
  // A COMM chunk after the samples would have its frame count written over them.
  if (std::int64_t{state.frames_field_offset} + 4 > state.data_location)
    return report_untrusted_header(kind, descriptor, "its COMM chunk lies in its data");
  // Nor may any other chunk run into the samples: they would overwrite its end.
  if (state.other_chunks_end > state.data_location)
    return report_untrusted_header(kind, descriptor, "a chunk other than SSND runs into its data");
  // A COMM chunk between the SSND chunk's head and its data (an offset field
  // that reaches past the chunk's own end) would be taken into the SSND
  // chunk made to end with the data: the file would read with the facts of
  // an earlier COMM chunk, or none.
  if (std::int64_t{state.frames_field_offset} > ssnd_start)
    return report_untrusted_header(kind, descriptor,
                                   "its COMM chunk lies between its SSND chunk and its data");
  // The SSND chunk is made to end with the data: a data location that
  // another chunk set (an SU700 APPL chunk after SSND) would then lie inside
  // it, and that chunk with it, and the file would read as other samples.
  if (seek_and_read(descriptor, state.data_size_field_offset + 4, 4) < 4 ||
      ssnd_start + 16 + get_be_uint(state.header_buffer) != state.data_location)
    return report_untrusted_header(kind, descriptor, "its data location is not the one its SSND chunk gives");
  std::int64_t data_end = std::int64_t{state.data_location} + data_size;
  std::int64_t form_bytes = data_end - 8;
  std::int64_t frame_bytes = std::int64_t{mus_data_format_bytes_per_sample(state.data_format)} * state.chans;
  std::int64_t ssnd_bytes = data_end - (ssnd_start + 8);
  if (form_bytes > INT32_MAX || ssnd_bytes > INT32_MAX)
    return report_untrusted_header(kind, descriptor, "the data size does not fit its size fields");

  const SizeField fields[] = {
      {4, static_cast<std::uint32_t>(form_bytes)},
      {state.frames_field_offset, static_cast<std::uint32_t>(data_size / frame_bytes)},
      {state.data_size_field_offset, static_cast<std::uint32_t>(ssnd_bytes)},
  };
  int together = write_fields_at_once(descriptor, fields);
  if (together != 1) return together;
  for (const SizeField& field : fields)
    if (write_be_field(descriptor, field.offset, field.value) != 0) return -1;
  return 0;
}

namespace {
// The text of the header's "comment -sN" field, so that the header written
// anew keeps it: empty when the header has none. The text is N bytes, ending
// early at a line break. 0, or -1 with a report when the header's bytes
// cannot be read again: writing the header then would drop a comment it may
// hold.
int nist_comment_of(int descriptor, std::string& comment) {
  comment.clear();
  char text[1024];
  if (seek_for_update(descriptor, 0) != 0) return -1;
  ssize_t got;
  do got = mus_os_read(descriptor, text, sizeof text);
  while (got < 0 && errno == EINTR);
  if (got <= 0) return report_untrusted_header("NIST", descriptor, "its comment could not be read again");
  std::string_view header(text, static_cast<std::size_t>(got));
  std::size_t end = header.find("\nend_head");
  if (end != std::string_view::npos) header = header.substr(0, end + 1);
  std::size_t field = header.find("\ncomment -s");
  if (field == std::string_view::npos) return 0;
  std::size_t at = field + std::strlen("\ncomment -s");
  std::size_t length = 0;
  for (; at < header.size() && header[at] >= '0' && header[at] <= '9'; ++at)
    length = length * 10 + static_cast<std::size_t>(header[at] - '0');
  if (at >= header.size() || header[at] != ' ' || length > header.size()) return 0;
  std::string_view value = header.substr(at + 1, length);
  std::size_t line_end = value.find('\n');
  comment = std::string(value.substr(0, line_end));
  return 0;
}
}  // namespace

int update_nist_header(int descriptor, int data_size) {
  const char* kind = "NIST";
  if (!read_first_bytes(descriptor) || !match_four_chars(0, "NIST"))
    return report_untrusted_header(kind, descriptor, "no NIST text at its start");
  if (read_nist_header(descriptor) != 0)
    return report_untrusted_header(kind, descriptor, "reading it again failed");
  const HeaderState& state = header_state();
  if (state.chans <= 0) return report_untrusted_header(kind, descriptor, "no channels");
  // The header is written anew at 1024 bytes: a header of another length, or
  // one whose samples have no data format, would be misdescribed.
  if (state.data_location != written_header_bytes(mus_nist))
    return report_untrusted_header(kind, descriptor, "its length is not 1024 bytes");
  if (state.data_format < mus_first_data_format)
    return report_untrusted_header(kind, descriptor, "its sample format has no data format");
  int srate = state.srate, chans = state.chans, data_format = state.data_format;
  std::string comment;
  if (nist_comment_of(descriptor, comment) != 0) return -1;
  if (seek_for_update(descriptor, 0) != 0) return -1;
  return write_nist_header(descriptor, srate, chans, data_size, data_format, comment);
}
