/*
 * Assembles numbers, tags and text lines from single bytes at absolute file offsets. The numeric
 * getters all go through unsigned_value, which joins the bytes in the requested order and gives up
 * at the first missing one; each getter then narrows or reinterprets the raw bits. The has,
 * matches and line methods ask the cursor directly, where a negative result stands for a byte the
 * file does not have. All reads share that one cursor.
 */
#include "headers/file_bytes.h"

#include <cstdlib>
#include <cstring>

#include "headers/headers.h"

FileBytes::FileBytes(int descriptor, int buffered_bytes) : cursor_(descriptor, buffered_bytes) {}

FileBytes::FileBytes(int descriptor) : FileBytes(descriptor, header_buffer_valid_bytes()) {}

// Probes only the last byte of the range: has(64, 64) asks for byte 127. A count of zero or less
// is true without a read.
bool FileBytes::has(std::int64_t offset, int count) {
  return count <= 0 || cursor_.byte_at(offset + count - 1) >= 0;
}

// The cast to unsigned char keeps tag bytes from 0x80 up positive, so a missing byte, which reads
// as negative, can never match one.
bool FileBytes::matches(std::int64_t offset, const char* tag) {
  for (std::size_t i = 0; tag[i] != '\0'; ++i)
    if (cursor_.byte_at(offset + static_cast<std::int64_t>(i)) != static_cast<unsigned char>(tag[i]))
      return false;
  return true;
}

std::optional<std::uint64_t> FileBytes::unsigned_value(std::int64_t offset, int width, ByteOrder order) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    // Takes the most significant byte first in either order: little-endian 34 12 reads offset + 1,
    // then offset, and gives 0x1234.
    int byte = cursor_.byte_at(offset + (order == ByteOrder::big ? i : width - 1 - i));
    if (byte < 0) return std::nullopt;
    value = (value << 8) | static_cast<std::uint64_t>(byte);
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
  // Narrowing to 16 bits first is what brings the sign back: 0xFFFE becomes -2, not 65534.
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

std::optional<TextLine> FileBytes::line(std::int64_t start, std::int64_t limit) {
  constexpr std::size_t longest_line = 255;
  TextLine result{start, start, {}};
  while (result.next < limit) {
    int byte = cursor_.byte_at(result.next);
    if (byte < 0) break;
    ++result.next;
    if (byte == '\n') break;
    // Bytes past the limit are dropped but still consumed, so next lands on the following line.
    if (result.text.size() < longest_line) result.text.push_back(static_cast<char>(byte));
  }
  // A bare line feed has moved next by one, so an empty line is returned with empty text and does
  // not end a caller's loop.
  if (result.next == start) return std::nullopt;
  if (!result.text.empty() && result.text.back() == '\r') result.text.pop_back();
  return result;
}

double leading_number(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  return end == begin ? 0.0 : value;
}
