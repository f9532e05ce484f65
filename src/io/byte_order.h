// Byte-order readers and writers. Bytes are assembled explicitly, so neither
// alignment nor the host's own byte order matters.
#pragma once

#include <cstdint>
#include <cstring>

inline std::int16_t get_be_short(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}
inline std::int16_t get_le_short(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[1] << 8) | p[0]));
}
inline std::uint16_t get_be_ushort(const unsigned char* p) {
  return static_cast<std::uint16_t>(get_be_short(p));
}
inline std::uint16_t get_le_ushort(const unsigned char* p) {
  return static_cast<std::uint16_t>(get_le_short(p));
}

inline std::uint32_t get_be_uint(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline std::uint32_t get_le_uint(const unsigned char* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}
inline std::int32_t get_be_int(const unsigned char* p) { return static_cast<std::int32_t>(get_be_uint(p)); }
inline std::int32_t get_le_int(const unsigned char* p) { return static_cast<std::int32_t>(get_le_uint(p)); }

inline void put_be_short(unsigned char* p, int value) {
  p[0] = static_cast<unsigned char>(value >> 8);
  p[1] = static_cast<unsigned char>(value);
}
inline void put_le_short(unsigned char* p, int value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}
inline void put_be_int(unsigned char* p, std::uint32_t value) {
  p[0] = static_cast<unsigned char>(value >> 24);
  p[1] = static_cast<unsigned char>(value >> 16);
  p[2] = static_cast<unsigned char>(value >> 8);
  p[3] = static_cast<unsigned char>(value);
}
inline void put_le_int(unsigned char* p, std::uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

inline std::uint64_t get_be_uint64(const unsigned char* p) {
  return (std::uint64_t{get_be_uint(p)} << 32) | get_be_uint(p + 4);
}
inline std::uint64_t get_le_uint64(const unsigned char* p) {
  return (std::uint64_t{get_le_uint(p + 4)} << 32) | get_le_uint(p);
}

inline float get_be_float(const unsigned char* p) {
  std::uint32_t bits = get_be_uint(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline float get_le_float(const unsigned char* p) {
  std::uint32_t bits = get_le_uint(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline double get_be_double(const unsigned char* p) {
  std::uint64_t bits = get_be_uint64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}
inline double get_le_double(const unsigned char* p) {
  std::uint64_t bits = get_le_uint64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void put_be_float(unsigned char* p, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_be_int(p, bits);
}
inline void put_le_float(unsigned char* p, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_le_int(p, bits);
}
inline void put_be_double(unsigned char* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_be_int(p, static_cast<std::uint32_t>(bits >> 32));
  put_be_int(p + 4, static_cast<std::uint32_t>(bits));
}
inline void put_le_double(unsigned char* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  put_le_int(p, static_cast<std::uint32_t>(bits));
  put_le_int(p + 4, static_cast<std::uint32_t>(bits >> 32));
}
