// Reader positions as fractions of the whole, in exact integer arithmetic.
#pragma once

#include <cstdint>

// The sample a reader moves to for `fraction` (0..1) of `whole` samples: the
// last sample s in 0..whole whose fraction as GetPosition reports it,
// s / whole rounded to the nearest double, does not exceed `fraction`. So a
// reported fraction leads back to its own sample, where the product whole ×
// fraction can fall just short of it (15 / 22 × 22 is 14.999...). 0 for no
// samples; `whole` below 2^53.
std::int64_t sample_at_fraction(std::int64_t whole, double fraction);
