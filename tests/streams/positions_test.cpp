// sample_at_fraction against the floating-point correction it replaced, kept
// here as the reference: both must name the same sample for every count and
// fraction, above all for the fractions GetPosition reports and their
// neighbours.
#include "streams/positions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

// The reader's former SetPosition arithmetic, before the frame rounding.
std::int64_t float_reference(std::int32_t wholeSamples, double fraction) {
  auto whole = static_cast<double>(wholeSamples);
  auto samples = static_cast<std::int64_t>(whole * fraction);
  if (static_cast<double>(samples + 1) <= whole && static_cast<double>(samples + 1) / whole <= fraction)
    ++samples;
  if (samples > 0 && static_cast<double>(samples) / whole > fraction) --samples;
  return samples;
}

double reported(std::int64_t sample, std::int32_t whole) {
  return static_cast<double>(sample) / static_cast<double>(whole);
}

// The fractions of interest for `whole`: `sample`'s reported fraction and the
// doubles on either side of it, kept within 0..1.
void add_around(std::vector<double>& fractions, std::int64_t sample, std::int32_t whole) {
  double at = reported(sample, whole);
  fractions.push_back(at);
  if (at > 0.0) fractions.push_back(std::nextafter(at, 0.0));
  if (at < 1.0) fractions.push_back(std::nextafter(at, 1.0));
}

::testing::AssertionResult same_sample(std::int32_t whole, double fraction) {
  std::int64_t expected = float_reference(whole, fraction);
  std::int64_t got = sample_at_fraction(whole, fraction);
  if (got == expected) return ::testing::AssertionSuccess();
  char exact[40];
  std::snprintf(exact, sizeof exact, "%a", fraction);
  return ::testing::AssertionFailure() << "whole " << whole << ", fraction " << exact << ": " << got
                                       << " where the reference gives " << expected;
}

TEST(SampleAtFraction, EveryReportedFractionOfSmallCounts) {
  std::vector<double> fractions;
  for (std::int32_t whole = 1; whole <= 1500; ++whole) {
    fractions.clear();
    for (std::int64_t sample = 0; sample <= whole; ++sample) add_around(fractions, sample, whole);
    for (double fraction : fractions) ASSERT_TRUE(same_sample(whole, fraction));
  }
}

TEST(SampleAtFraction, LargeAndRandomCountsAndFractions) {
  std::mt19937_64 random(20261225);
  std::vector<std::int32_t> counts = {std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::max() - 1,
                                      1 << 30,
                                      (1 << 30) + 1,
                                      1000000007,
                                      44100 * 2 * 3600,
                                      3 * 5 * 7 * 11 * 13 * 17 * 19 * 23};
  std::uniform_int_distribution<std::int32_t> anyCount(1, std::numeric_limits<std::int32_t>::max());
  for (int i = 0; i < 3000; ++i) counts.push_back(anyCount(random));
  std::uniform_real_distribution<double> anyFraction(0.0, 1.0);
  std::vector<double> fractions;
  for (std::int32_t whole : counts) {
    fractions = {0.0,
                 1.0,
                 std::nextafter(1.0, 0.0),
                 std::numeric_limits<double>::denorm_min(),
                 std::numeric_limits<double>::min(),
                 std::ldexp(1.0, -31),
                 std::ldexp(1.0, -32),
                 0.5,
                 1.0 / 3.0};
    std::uniform_int_distribution<std::int64_t> anySample(0, whole);
    for (int k = 0; k < 40; ++k) {
      fractions.push_back(anyFraction(random));
      add_around(fractions, anySample(random), whole);
    }
    for (std::int64_t sample :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{whole} - 1, std::int64_t{whole}})
      add_around(fractions, sample, whole);
    for (double fraction : fractions) ASSERT_TRUE(same_sample(whole, fraction));
  }
}

TEST(SampleAtFraction, EndsOfTheRange) {
  EXPECT_EQ(sample_at_fraction(0, 0.5), 0);
  EXPECT_EQ(sample_at_fraction(0, 1.0), 0);
  EXPECT_EQ(sample_at_fraction(22, 0.0), 0);
  EXPECT_EQ(sample_at_fraction(22, 1.0), 22);
  EXPECT_EQ(sample_at_fraction(22, std::nextafter(1.0, 0.0)), 21);
  EXPECT_EQ(sample_at_fraction(22, 15.0 / 22.0), 15);  // the product is 14.999...
  EXPECT_EQ(sample_at_fraction(22, std::nextafter(15.0 / 22.0, 0.0)), 14);
  // Counts beyond 32 bits, as a long file's can be.
  constexpr std::int64_t big = std::int64_t{3} << 32;
  EXPECT_EQ(sample_at_fraction(big, 1.0), big);
  EXPECT_EQ(sample_at_fraction(big, 0.5), big / 2);
  EXPECT_EQ(sample_at_fraction(big, std::nextafter(0.5, 0.0)), big / 2 - 1);
}

}  // namespace
