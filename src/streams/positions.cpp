#include "streams/positions.h"

#include <algorithm>
#include <bit>

namespace {

// An unsigned 128-bit number, for the product of a 54-bit and a 64-bit one.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide multiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t half = 0xFFFFFFFF;
  std::uint64_t low_low = (a & half) * (b & half);
  std::uint64_t high_low = (a >> 32) * (b & half);
  std::uint64_t low_high = (a & half) * (b >> 32);
  std::uint64_t high_high = (a >> 32) * (b >> 32);
  std::uint64_t middle = (low_low >> 32) + (high_low & half) + low_high;  // below 2^64
  return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & half)};
}

Wide minus_one(Wide x) { return {x.low == 0 ? x.high - 1 : x.high, x.low - 1}; }

// x / 2^shift, rounded down, for a quotient that fits in 64 bits.
std::uint64_t shift_down(Wide x, int shift) {
  if (shift >= 128) return 0;
  if (shift >= 64) return x.high >> (shift - 64);
  if (shift == 0) return x.low;
  return (x.low >> shift) | (x.high << (64 - shift));
}

}  // namespace

std::int64_t sample_at_fraction(std::int64_t whole, double fraction) {
  if (whole <= 0 || !(fraction > 0.0)) return 0;
  // fraction = mantissa × 2^exponent, both integers (fraction is positive).
  auto bits = std::bit_cast<std::uint64_t>(fraction);
  auto biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormal
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  // s / whole rounds to at most `fraction` exactly when it lies below the
  // midpoint between `fraction` and the next double up, (2 × mantissa + 1) ×
  // 2^(exponent - 1); a quotient of integers below 2^53 never falls on that
  // midpoint. The last such s is ceil((2 × mantissa + 1) × whole /
  // 2^(1 - exponent)) - 1, and 1 - exponent is at least 53 for a fraction of
  // at most 1.
  Wide bound = multiply(2 * mantissa + 1, static_cast<std::uint64_t>(whole));
  auto last = shift_down(minus_one(bound), 1 - exponent);
  return std::min(static_cast<std::int64_t>(last), whole);
}
