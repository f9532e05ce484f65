// ITU-T G.711 companding. The decoding tables are generated at compile time
// from the expansion rule, so each entry is exactly the 16-bit linear value
// the recommendation gives for its code byte (as stored in the file, that is
// with mu-law's bits inverted and A-law's even bits toggled).
#include <array>
#include <cstdint>

#include "io/io.h"

namespace {
// Mu-law: invert all bits; sign in bit 7, 3-bit exponent, 4-bit mantissa. The
// magnitude is ((mantissa << 3) + bias) << exponent, less the bias of 0x84.
constexpr int mulaw_expand(int code) {
  int inverted = ~code & 0xFF;
  int exponent = (inverted >> 4) & 0x07;
  int mantissa = inverted & 0x0F;
  int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
  return (inverted & 0x80) != 0 ? -magnitude : magnitude;
}

// A-law: toggle the even bits (0x55); a set bit 7 means positive. Segment 0
// is linear; segment s > 0 adds the implied leading bit and doubles s - 1 times.
constexpr int alaw_expand(int code) {
  int toggled = code ^ 0x55;
  int exponent = (toggled >> 4) & 0x07;
  int mantissa = toggled & 0x0F;
  int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
  return (toggled & 0x80) != 0 ? magnitude : -magnitude;
}

template <int (*Expand)(int)>
constexpr std::array<int, 256> expansion_table() {
  std::array<int, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = Expand(code);
  return table;
}

constexpr std::array<int, 256> mulaw_values = expansion_table<mulaw_expand>();
constexpr std::array<int, 256> alaw_values = expansion_table<alaw_expand>();
static_assert(mulaw_values[0] == -32124 && mulaw_values[0x7F] == 0 && mulaw_values[0x80] == 32124 &&
              mulaw_values[0xFF] == 0);
static_assert(alaw_values[0] == -5504 && alaw_values[0x55] == -8 && alaw_values[0xD5] == 8 &&
              alaw_values[0xAA] == 32256);

}  // namespace

// The declared interface is a plain array, which only a brace list can
// initialise: spell out the 256 elements of the generated tables.
#define SFPLUG_ROW16(t, i)                                                                                   \
  t[i], t[i + 1], t[i + 2], t[i + 3], t[i + 4], t[i + 5], t[i + 6], t[i + 7], t[i + 8], t[i + 9], t[i + 10], \
      t[i + 11], t[i + 12], t[i + 13], t[i + 14], t[i + 15]
#define SFPLUG_TABLE256(t)                                                                                \
  SFPLUG_ROW16(t, 0), SFPLUG_ROW16(t, 16), SFPLUG_ROW16(t, 32), SFPLUG_ROW16(t, 48), SFPLUG_ROW16(t, 64), \
      SFPLUG_ROW16(t, 80), SFPLUG_ROW16(t, 96), SFPLUG_ROW16(t, 112), SFPLUG_ROW16(t, 128),               \
      SFPLUG_ROW16(t, 144), SFPLUG_ROW16(t, 160), SFPLUG_ROW16(t, 176), SFPLUG_ROW16(t, 192),             \
      SFPLUG_ROW16(t, 208), SFPLUG_ROW16(t, 224), SFPLUG_ROW16(t, 240)

const int mulaw_decode_table[256] = {SFPLUG_TABLE256(mulaw_values)};
const int alaw_decode_table[256] = {SFPLUG_TABLE256(alaw_values)};
#undef SFPLUG_TABLE256
#undef SFPLUG_ROW16
