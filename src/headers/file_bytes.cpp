#include "headers/file_bytes.h"

#include <cstring>

#include "headers/headers.h"

FileBytes::FileBytes(int descriptor, int buffered_bytes)
    : descriptor_(descriptor), block_bytes_(buffered_bytes < 0 ? 0 : buffered_bytes) {}

FileBytes::FileBytes(int descriptor) : FileBytes(descriptor, header_buffer_valid_bytes()) {}

bool FileBytes::load(std::int64_t offset, int count) {
  if (offset < 0 || count < 0 || count > header_buffer_size) return false;
  if (offset >= block_start_ && offset + count <= block_start_ + block_bytes_) return true;
  int got = seek_and_read(descriptor_, offset, header_buffer_size);
  block_start_ = offset;
  block_bytes_ = got < 0 ? 0 : got;
  return count <= block_bytes_;
}

const unsigned char* FileBytes::at(std::int64_t offset) const {
  return header_state().header_buffer + (offset - block_start_);
}

bool FileBytes::has(std::int64_t offset, int count) { return load(offset, count); }

bool FileBytes::matches(std::int64_t offset, const char* tag) {
  int count = static_cast<int>(std::strlen(tag));
  return load(offset, count) && std::memcmp(at(offset), tag, static_cast<std::size_t>(count)) == 0;
}

std::optional<std::uint64_t> FileBytes::unsigned_value(std::int64_t offset, int width, ByteOrder order) {
  if (!load(offset, width)) return std::nullopt;
  const unsigned char* p = at(offset);
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    int index = order == ByteOrder::big ? i : width - 1 - i;
    value = (value << 8) | p[index];
  }
  return value;
}

std::optional<int> FileBytes::u8(std::int64_t offset) {
  auto value = unsigned_value(offset, 1, ByteOrder::big);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<int> FileBytes::u16(std::int64_t offset, ByteOrder order) {
  auto value = unsigned_value(offset, 2, order);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

std::optional<int> FileBytes::s16(std::int64_t offset, ByteOrder order) {
  auto value = unsigned_value(offset, 2, order);
  if (!value) return std::nullopt;
  return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(*value)));
}

std::optional<std::int32_t> FileBytes::s32(std::int64_t offset, ByteOrder order) {
  auto value = unsigned_value(offset, 4, order);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
}

std::optional<double> FileBytes::f32(std::int64_t offset, ByteOrder order) {
  auto value = unsigned_value(offset, 4, order);
  if (!value) return std::nullopt;
  std::uint32_t bits = static_cast<std::uint32_t>(*value);
  float number;
  std::memcpy(&number, &bits, sizeof number);
  return number;
}

std::optional<double> FileBytes::f64(std::int64_t offset, ByteOrder order) {
  auto value = unsigned_value(offset, 8, order);
  if (!value) return std::nullopt;
  std::uint64_t bits = *value;
  double number;
  std::memcpy(&number, &bits, sizeof number);
  return number;
}
