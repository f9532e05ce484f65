// Numbers at absolute file offsets for the readers of the further header
// types. Every getter answers "absent" for bytes the file does not have, so a
// field of a short file keeps the reader's default instead of taking whatever
// an earlier read left in header_buffer.
#pragma once

#include <cstdint>
#include <optional>

#include "headers/reader_support.h"

enum class ByteOrder { big, little };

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

 private:
  std::optional<std::uint64_t> unsigned_value(std::int64_t offset, int width, ByteOrder order);

  HeaderByteCursor cursor_;
};
