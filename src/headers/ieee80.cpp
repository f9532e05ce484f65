// The 80-bit IEEE 754 extended format of AIFF sampling rates, big-endian:
// sign and 15-bit exponent (bias 16383) in bytes 0..1, then a 64-bit mantissa
// whose leading 1 bit is stored, not implied.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "headers/headers.h"

namespace {
constexpr int extended_bias = 16383;
constexpr int extended_max_exponent = 0x7FFF;

void put_extended(unsigned char* bytes, bool negative, int exponent_field, std::uint64_t mantissa) {
  bytes[0] = static_cast<unsigned char>((negative ? 0x80 : 0) | ((exponent_field >> 8) & 0x7F));
  bytes[1] = static_cast<unsigned char>(exponent_field);
  for (int i = 0; i < 8; ++i) bytes[2 + i] = static_cast<unsigned char>(mantissa >> (56 - 8 * i));
}
}  // namespace

void double_to_ieee_80(double value, unsigned char* bytes) {
  bool negative = std::signbit(value);
  if (value == 0.0) {
    std::memset(bytes, 0, 10);
    bytes[0] = negative ? 0x80 : 0;
    return;
  }
  if (std::isnan(value)) {
    put_extended(bytes, negative, extended_max_exponent, 0xC000000000000000ULL);
    return;
  }
  if (std::isinf(value)) {
    put_extended(bytes, negative, extended_max_exponent, 0x8000000000000000ULL);
    return;
  }
  // |value| = fraction * 2^exponent with fraction in [0.5, 1): the fraction
  // scaled by 2^64 is the mantissa with its leading bit at the top, and the
  // value's binary exponent is exponent - 1. Every double, subnormal ones
  // included, is a normal extended number.
  int exponent = 0;
  double fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  put_extended(bytes, negative, exponent - 1 + extended_bias, mantissa);
}

// hi and lo are the two halves of the mantissa; the integer bit is the top
// bit of hi, so hi counts in units of 2^-31 and lo in units of 2^-63.
double ieee_80_to_double(const unsigned char* bytes) {
  bool negative = (bytes[0] & 0x80) != 0;
  int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  std::uint32_t hi = get_be_uint(bytes + 2);
  std::uint32_t lo = get_be_uint(bytes + 6);
  if (hi == 0 && lo == 0 && exponent == 0 && !negative) return 0.0;
  double mantissa = std::ldexp(static_cast<double>(hi), -31) + std::ldexp(static_cast<double>(lo), -63);
  double value = std::ldexp(mantissa, exponent - extended_bias);
  return negative ? -value : value;
}
