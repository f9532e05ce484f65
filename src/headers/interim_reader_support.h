// Stand-ins for the shared reader helpers (checked arithmetic, the file's
// length, the sample count rule) until the common ones are in; the readers of
// the further header types use these names only through this header.
#pragma once

#include <cstdint>

namespace interim {
std::int32_t clamp_to_int32(std::int64_t value);
std::int32_t truncate_to_int32(double value);
std::int64_t record_true_file_length(int descriptor);
void set_samples_from_data_bytes(std::int64_t data_bytes);
}  // namespace interim
