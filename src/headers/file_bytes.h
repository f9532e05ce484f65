// Numbers at absolute file offsets for the readers of the further header
// types. Every getter answers "absent" for bytes the file does not have, so a
// field of a short file keeps the reader's default instead of taking whatever
// an earlier read left in header_buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "headers/reader_support.h"

enum class ByteOrder { big, little };

// One line of header text: where it starts, where the next one starts, and
// its text without the line end (at most 255 characters are kept).
struct TextLine {
  std::int64_t start;
  std::int64_t next;
  std::string text;
};

// The leading number of a header text (after blanks), as a double; 0 when
// the text does not start with one.
double leading_number(const std::string& text);

class FileBytes {
 public:
  // The first `buffered_bytes` bytes of the file are in header_buffer already
  // (the dispatcher's read); other offsets are read in blocks into
  // header_buffer, so the buffer's content is not kept.
  FileBytes(int descriptor, int buffered_bytes);
  // The dispatcher's bytes: header_buffer_valid_bytes() from the file's start.
  explicit FileBytes(int descriptor);

  std::optional<int> u8(std::int64_t offset);
  std::optional<int> s16(std::int64_t offset, ByteOrder order);
  std::optional<int> u16(std::int64_t offset, ByteOrder order);
  std::optional<std::int32_t> s32(std::int64_t offset, ByteOrder order);
  std::optional<double> f32(std::int64_t offset, ByteOrder order);
  std::optional<double> f64(std::int64_t offset, ByteOrder order);
  // True when the file has all `count` bytes from `offset`.
  bool has(std::int64_t offset, int count);
  // The bytes at offset .. offset+count-1 equal `tag` (count = its length).
  bool matches(std::int64_t offset, const char* tag);
  // The line starting at `start` and ending at a line feed, at `limit` or at
  // the end of the file; none when `start` is at or past either.
  std::optional<TextLine> line(std::int64_t start, std::int64_t limit);

 private:
  std::optional<std::uint64_t> unsigned_value(std::int64_t offset, int width, ByteOrder order);

  HeaderByteCursor cursor_;
};
