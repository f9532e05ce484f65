#include "headers/interim_reader_support.h"

#include <unistd.h>

#include <cmath>
#include <limits>

#include "headers/headers.h"

namespace interim {

std::int32_t clamp_to_int32(std::int64_t value) {
  constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < low ? low : (value > high ? high : value));
}

std::int32_t truncate_to_int32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

std::int64_t record_true_file_length(int descriptor) {
  off_t end = lseek(descriptor, 0, SEEK_END);
  std::int64_t length = end < 0 ? 0 : static_cast<std::int64_t>(end);
  header_state().true_file_length = clamp_to_int32(length);
  return length;
}

void set_samples_from_data_bytes(std::int64_t data_bytes) {
  std::int64_t samples = mus_bytes_to_samples(header_state().data_format, data_bytes);
  header_state().samples = samples < 0 ? 0 : clamp_to_int32(samples);
}

}  // namespace interim
