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
