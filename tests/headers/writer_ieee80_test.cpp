// Sampling rates as 80-bit IEEE extended values, the form AIFC's COMM uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "headers/headers.h"

namespace {

std::vector<unsigned char> extended(double value) {
  std::vector<unsigned char> bytes(10, 0xEE);
  double_to_ieee_80(value, bytes.data());
  return bytes;
}

TEST(WriterIeee80, KnownRates) {
  struct Case {
    double value;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {8000, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-1, {0xBF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0.5, {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {22050, {0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      // 2^31 - 1: every mantissa bit below the leading 31 is zero.
      {2147483647.0, {0x40, 0x1D, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0}},
      {std::numeric_limits<double>::infinity(), {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(extended(c.value), c.bytes);
  }
}

// The value the ten bytes stand for, rebuilt from sign, exponent and mantissa.
double rebuilt(const std::vector<unsigned char>& bytes) {
  int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  std::uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | bytes[i];
  double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (bytes[0] & 0x80) != 0 ? -value : value;
}

TEST(WriterIeee80, FractionsAndSubnormalsKeepEveryBit) {
  // The old Macintosh rate 22254.5454..., a fraction, and the smallest
  // subnormal double, which is a normal extended number.
  const double values[] = {22254.545454545454, 11025.0 / 3.0, -0.1, std::ldexp(1.0, -1074), 1e300};
  for (double value : values) {
    SCOPED_TRACE(value);
    std::vector<unsigned char> bytes = extended(value);
    EXPECT_EQ(bytes[2] & 0x80, 0x80);  // the explicit leading bit
    EXPECT_EQ(rebuilt(bytes), value);
  }
}

}  // namespace

namespace {

TEST(WriterIeee80, RoundTripThroughTheReader) {
  const double values[] = {0,    1, 8000, 11025, 22050, 44100, 48000, 96000, 2147483647, 22254.545454545454,
                           -0.25};
  for (double value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ieee_80_to_double(extended(value).data()), value);
  }
}

}  // namespace
