// Header staging in the writing thread's own header buffer, and the size limit of the
// headers they write.
#include "headers/writers_staging.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "headers/headers.h"
#include "io/os_calls.h"
#include "platform/files.h"

HeaderStager::HeaderStager(int descriptor) : descriptor_(descriptor), buffer_(nullptr) {
  if (initialize_header_state() == 0) buffer_ = header_state().header_buffer;
  // A writer whose thread has no header state says why it writes nothing.
  if (buffer_ == nullptr)
    mus_report_error(mus_memory_allocation_failed, "no header buffer to write a header in\n  [%s[%d] %s]",
                     MUS_LOC("headers"));
  // The buffer no longer holds bytes read from a file.
  set_header_buffer_valid_bytes(0);
}

void HeaderStager::push(unsigned char byte) {
  buffer_[staged_bytes_++] = byte;
  if (staged_bytes_ == header_buffer_size) flush();
}

void HeaderStager::tag(const char* fourChars) {
  for (int i = 0; i < 4; ++i) push(static_cast<unsigned char>(fourChars[i]));
}

void HeaderStager::be16(int value) {
  push(static_cast<unsigned char>(value >> 8));
  push(static_cast<unsigned char>(value));
}

void HeaderStager::be32(std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) push(static_cast<unsigned char>(value >> shift));
}

void HeaderStager::bytes(const unsigned char* data, int count) {
  for (int i = 0; i < count; ++i) push(data[i]);
}

void HeaderStager::zeros(std::int64_t count) {
  while (count > 0) {
    int room = header_buffer_size - staged_bytes_;
    int piece = count < room ? static_cast<int>(count) : room;
    std::memset(buffer_ + staged_bytes_, 0, static_cast<std::size_t>(piece));
    staged_bytes_ += piece;
    count -= piece;
    if (staged_bytes_ == header_buffer_size) flush();
  }
}

void HeaderStager::flush() {
  int written = 0;
  while (!failed_ && written < staged_bytes_) {
    errno = 0;
    std::int64_t got =
        mus_os_write(descriptor_, buffer_ + written, static_cast<std::size_t>(staged_bytes_ - written));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      failed_ = true;
      error_number_ = got < 0 ? errno : ENOSPC;
      break;
    }
    written += static_cast<int>(got);
  }
  staged_bytes_ = 0;
}

bool HeaderStager::finish() {
  if (staged_bytes_ > 0) flush();
  if (failed_)
    mus_report_error(mus_write_error, "can't write header to file %d: %s\n  [%s[%d] %s]", descriptor_,
                     platform::error_text(error_number_), MUS_LOC("headers"));
  return !failed_;
}

namespace {
// Every size and length field our headers and readers use is a signed 32-bit
// number: the header and its data together stay within it.
constexpr std::int64_t largest_length = std::numeric_limits<std::int32_t>::max();

}  // namespace

namespace {
// An IRCAM comment record at offset 16: a 16-bit code and size, the text and
// at least one zero byte, padded to four bytes, all inside the 1024 bytes.
constexpr std::size_t ircam_comment_room = 1024 - 16 - 4 - 1;
// Comments beyond this are cut: every header field that holds a comment's
// size, or a size that grows with it, is at least 16 bits.
constexpr std::size_t largest_comment = 65535;
}  // namespace

std::string_view header_comment(int header_type, std::string_view comment) {
  std::size_t end = comment.find('\0');
  if (end != std::string_view::npos) comment = comment.substr(0, end);
  std::size_t room = header_type == mus_ircam ? ircam_comment_room : largest_comment;
  return comment.substr(0, comment.size() < room ? comment.size() : room);
}

std::int64_t next_location_for(std::string_view comment) {
  if (comment.empty()) return 28;
  std::int64_t text = static_cast<std::int64_t>(comment.size()) + 1;
  return 24 + (text + 3) / 4 * 4;
}

std::int64_t aifc_annotation_bytes(std::string_view comment) {
  if (comment.empty()) return 0;
  std::int64_t size = static_cast<std::int64_t>(comment.size());
  return 8 + size + (size & 1);
}

std::int64_t written_header_bytes(int header_type, std::string_view comment) {
  comment = header_comment(header_type, comment);
  switch (header_type) {
    case mus_next:
      return next_location_for(comment);
    case mus_aifc:
      return 114 + aifc_annotation_bytes(comment);
    case mus_nist:
      return 1024;
    case mus_ircam:
      return 1024;
    default:
      return -1;
  }
}

std::int64_t mus_header_max_data_bytes(int header_type, std::string_view comment) {
  std::int64_t header_bytes = written_header_bytes(header_type, comment);
  return header_bytes < 0 ? 0 : largest_length - header_bytes;
}

bool check_header_data_bytes(int header_type, std::int64_t header_bytes, std::int64_t data_bytes) {
  std::int64_t limit = largest_length - header_bytes;
  if (data_bytes >= 0 && data_bytes <= limit) return true;
  mus_report_error(mus_write_error,
                   "can't write %s header: %lld bytes of data do not fit its size fields (at most "
                   "%lld)\n  [%s[%d] %s]",
                   mus_header_type_name(header_type), static_cast<long long>(data_bytes),
                   static_cast<long long>(limit < 0 ? 0 : limit), MUS_LOC("headers"));
  return false;
}

const char* refused_format_name(int data_format) {
  const char* name = data_format_message_name(data_format);
  return name != nullptr ? name : "(null)";
}
