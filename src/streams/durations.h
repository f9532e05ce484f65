// Durations in whole milliseconds, as both stream classes report them.
#pragma once

#include <cstdint>
#include <limits>

// `count` units (samples or frames) at `units_per_second`, in milliseconds,
// truncated toward zero. Exact integer arithmetic: a duration in seconds,
// single or double precision, lands just below many whole milliseconds (5 ms
// at 8000 Hz is 0.004999... s), and truncation would then give one less.
// 0 when there is no rate; held to the 32-bit range.
inline std::int32_t whole_milliseconds(std::int64_t count, std::int64_t units_per_second) {
  constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
  if (count <= 0 || units_per_second <= 0) return 0;
  if (count > std::numeric_limits<std::int64_t>::max() / 1000) return static_cast<std::int32_t>(largest);
  std::int64_t ms = count * 1000 / units_per_second;
  return static_cast<std::int32_t>(ms < largest ? ms : largest);
}
