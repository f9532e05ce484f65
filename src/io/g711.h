// G.711 encoding of a linear value into a code byte, without a branch per
// sample: the segment comes from the position of the magnitude's highest bit,
// and a magnitude beyond the last segment is held at its top, which gives the
// same code byte as the segment search of the recommendation (0x7F under the
// sign's mask). Inline, so that the sample writer's loops take them in.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace mus_g711 {
// The largest magnitude of the eight segments; segment s covers magnitudes up
// to 0xFF << s.
inline constexpr std::int64_t top_magnitude = 0x7FFF;

// 0 for magnitudes up to 0xFF, then one more for every further bit.
inline int segment(std::int64_t magnitude) {
  auto bits = static_cast<std::uint32_t>(std::max<std::int64_t>(magnitude, 0)) | 0xFFu;
  return std::bit_width(bits) - 8;
}
}  // namespace mus_g711

// Mu-law: the magnitude biased by 132; sign and segment in the high nibble,
// four quantisation bits, then every bit inverted (positive) or all but the
// sign inverted (negative).
inline unsigned char encode_mulaw(int value) {
  // 64 bits: negating the most negative int must not overflow.
  std::int64_t v = value;
  int mask = v < 0 ? 0x7F : 0xFF;
  std::int64_t magnitude = std::min(v < 0 ? 132 - v : v + 132, mus_g711::top_magnitude);
  int seg = mus_g711::segment(magnitude);
  auto quantised = static_cast<int>((magnitude >> (seg + 3)) & 0x0F);
  return static_cast<unsigned char>(((seg << 4) | quantised) ^ mask);
}

// A-law: sign and magnitude, as for mu-law: a negative value is coded by its
// absolute value, so -1 to -15 give the code of -8 and each negative value
// mirrors its positive twin. (Taking 8 from the magnitude as well, as some
// encoders do, shifts every negative interval by 7 and sends -1 to -7 to the
// code of -248.) Segments 0 and 1 share the shift of 4.
inline unsigned char encode_alaw(int value) {
  std::int64_t v = value;
  int mask = v >= 0 ? 0xD5 : 0x55;
  std::int64_t magnitude = std::min(v >= 0 ? v : -v, mus_g711::top_magnitude);
  int seg = mus_g711::segment(magnitude);
  int shift = seg + 3 + (seg == 0 ? 1 : 0);
  auto quantised = static_cast<int>((magnitude >> shift) & 0x0F);
  return static_cast<unsigned char>(((seg << 4) | quantised) ^ mask);
}
