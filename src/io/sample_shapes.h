// The shapes of stored samples and their loops, for the source files that
// build the converter table once per instruction set (sample_codec_sse2.cpp,
// sample_codec_avx2.cpp). Everything here has internal linkage, so each of
// those files keeps its own copy, compiled with its own flags; and nothing
// here calls an inline function of another header, which would be emitted
// once per file and merged by the linker into one copy of either file's
// code. Each including file supplies `Ops`, its vector operations, before it
// instantiates the rows (see vector kernels below).
//
// One template per shape of stored sample: integers over width, byte order,
// signedness and scale; IEEE floating point over type and byte order. The
// rows at the end bind each data format code to its instances, so the
// per-sample loops never look at the code.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "io/sample_codec_rows.h"

namespace {
using std::int32_t;
using std::uint32_t;
using std::uint64_t;

// ---- Bytes in a given order ----------------------------------------------------
// Whole words are loaded with one unaligned access and swapped when the file's
// order is not the machine's; 3-byte samples are assembled byte by byte.
constexpr bool machine_is_big = std::endian::native == std::endian::big;

// mus_pcm16_from_internal, in this file's own copy (see the top).
inline std::int16_t hold_to_pcm16(mus_sample_t sample) {
  mus_sample_t shifted = sample >> 8;
  return static_cast<std::int16_t>(shifted < INT16_MIN   ? INT16_MIN
                                   : shifted > INT16_MAX ? INT16_MAX
                                                         : shifted);
}

template <typename Word>
Word swap_bytes(Word word) {
  if constexpr (sizeof(Word) == 1) return word;
  if constexpr (sizeof(Word) == 2) return __builtin_bswap16(word);
  if constexpr (sizeof(Word) == 4) return __builtin_bswap32(word);
  if constexpr (sizeof(Word) == 8) return __builtin_bswap64(word);
}

template <int Bytes>
using WordOf = std::conditional_t<
    Bytes == 1, std::uint8_t,
    std::conditional_t<Bytes == 2, std::uint16_t, std::conditional_t<Bytes <= 4, uint32_t, uint64_t>>>;

template <int Bytes, bool BigEndian>
WordOf<Bytes> load_word(const unsigned char* p) {
  if constexpr (Bytes == 3) {
    return BigEndian ? (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]
                     : (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  } else {
    WordOf<Bytes> word;
    std::memcpy(&word, p, Bytes);
    return BigEndian == machine_is_big ? word : swap_bytes(word);
  }
}

template <int Bytes, bool BigEndian>
void store_word(unsigned char* p, WordOf<Bytes> word) {
  if constexpr (Bytes == 3) {
    p[BigEndian ? 0 : 2] = static_cast<unsigned char>(word >> 16);
    p[1] = static_cast<unsigned char>(word >> 8);
    p[BigEndian ? 2 : 0] = static_cast<unsigned char>(word);
  } else {
    if (BigEndian != machine_is_big) word = swap_bytes(word);
    std::memcpy(p, &word, Bytes);
  }
}

// ---- Host samples from floating point -------------------------------------------
// `scaled` truncated toward zero and held to [low, high]; NaN is silence. The
// bounds are compared in the value's own type, where -2^k is exact and high
// rounds up to 2^k at worst, so every value that passes truncates into range.
template <typename Float>
int32_t held_integer(Float scaled, int32_t low, int32_t high) {
  if (scaled != scaled) return 0;
  if (scaled <= static_cast<Float>(low)) return low;
  if (scaled >= static_cast<Float>(high)) return high;
  return static_cast<int32_t>(scaled);
}

constexpr int32_t internal_min = -mus_internal_full_scale;
constexpr int32_t internal_max = mus_internal_full_scale - 1;

// A host float as the internal sample: x x 2^23, truncated, held to 24 bits.
inline int32_t internal_of_float(float x) {
  return held_integer<float>(x * static_cast<float>(mus_internal_full_scale), internal_min, internal_max);
}

inline uint32_t float_bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline float float_of_bits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// ---- Integers ------------------------------------------------------------------
// `ScaleShift` is how far the stored value is shifted left to become the
// internal sample: 8 for 16-bit, 16 for 8-bit, 0 for 24-bit and the 32-bit
// words that hold the internal sample as it is, -8 for the normalized 32-bit
// words (full scale 2^31). Writing shifts the other way.
template <int Bytes, bool BigEndian, bool Unsigned, int ScaleShift>
struct IntegerSample {
  static constexpr int bytes = Bytes;
  static constexpr int bits = Bytes * 8;
  static constexpr bool big_endian = BigEndian;
  static constexpr bool is_float = false;
  static constexpr bool is_unsigned = Unsigned;
  static constexpr int scale_shift = ScaleShift;
  static_assert(!Unsigned || bits <= 16);

  // The 32-bit words that hold the internal sample as it is (bint, lint) and
  // those at full scale 2^31 (bintn, lintn).
  static constexpr bool internal_words = bits == 32 && ScaleShift == 0;
  static constexpr bool full_words = bits == 32 && ScaleShift < 0;

  // The stored value as a signed number of `bits` bits.
  static int32_t stored(const unsigned char* p) {
    uint32_t raw = load_word<Bytes, BigEndian>(p);
    if constexpr (Unsigned) {
      return static_cast<int32_t>(raw) - (int32_t{1} << (bits - 1));
    } else if constexpr (bits == 32) {
      return static_cast<int32_t>(raw);
    } else {
      // Sign extension: move the sign bit to bit 31, shift back arithmetically.
      return static_cast<int32_t>(raw << (32 - bits)) >> (32 - bits);
    }
  }

  static mus_sample_t decode(const unsigned char* p) {
    int32_t value = stored(p);
    if constexpr (ScaleShift > 0) return value * (int32_t{1} << ScaleShift);
    if constexpr (ScaleShift < 0) return value >> -ScaleShift;
    return value;
  }

  // The 16-bit PCM sample, as mus_pcm16_from_internal(decode(p)) gives it,
  // without the internal sample on the way: the top 16 bits of the stored
  // value, which for 24-bit samples are the word of their two high bytes.
  // Only the 32-bit words that hold the internal sample as it is can lie
  // beyond the 16-bit range and need holding to it.
  static std::int16_t pcm16(const unsigned char* p) {
    if constexpr (Bytes == 3) {
      return static_cast<std::int16_t>(load_word<2, BigEndian>(BigEndian ? p : p + 1));
    } else if constexpr (bits == 32 && ScaleShift == 0) {
      return hold_to_pcm16(decode(p));
    } else if constexpr (bits == 32) {
      return static_cast<std::int16_t>(static_cast<int32_t>(load_word<4, BigEndian>(p)) >> 16);
    } else if constexpr (Bytes == 2) {
      // The word itself; an unsigned one has its top bit flipped.
      return static_cast<std::int16_t>(load_word<2, BigEndian>(p) ^ (Unsigned ? 0x8000u : 0u));
    } else {
      // The byte as the high half (an unsigned one, less 128, has its top bit flipped).
      return static_cast<std::int16_t>(static_cast<std::uint16_t>((*p ^ (Unsigned ? 0x80u : 0u)) << 8));
    }
  }

  // 16-bit PCM in the machine's order that this format stores unchanged.
  static constexpr bool pcm16_as_stored =
      Bytes == 2 && !Unsigned && ScaleShift == 8 && BigEndian == machine_is_big;

  // No clipping: what does not fit the stored width is lost from the top.
  static void encode(mus_sample_t sample, unsigned char* p) {
    uint32_t value;
    if constexpr (ScaleShift > 0)
      value = static_cast<uint32_t>(sample >> ScaleShift);
    else
      value = static_cast<uint32_t>(sample) << -ScaleShift;
    if constexpr (Unsigned) value += uint32_t{1} << (bits - 1);
    store_word<Bytes, BigEndian>(p, static_cast<WordOf<Bytes>>(value));
  }

  // Wider host samples. Narrower data moves to the top of the wider sample
  // (exact); the normalized 32-bit words lose their low 8 bits to 24-bit
  // output (a floor, as the internal sample has it); the words that hold the
  // internal sample are held to its range before they are widened.
  static int32_t s24(const unsigned char* p) {
    int32_t value = stored(p);
    if constexpr (full_words) {
      return value >> 8;
    } else if constexpr (internal_words) {
      return value < internal_min ? internal_min : value > internal_max ? internal_max : value;
    } else {
      return static_cast<int32_t>(static_cast<uint32_t>(value) << (24 - bits));
    }
  }
  static int32_t s32(const unsigned char* p) {
    int32_t value = stored(p);
    if constexpr (full_words) {
      return value;
    } else if constexpr (internal_words) {
      std::int64_t widened = std::int64_t{value} * 256;
      return widened < INT32_MIN   ? INT32_MIN
             : widened > INT32_MAX ? INT32_MAX
                                   : static_cast<int32_t>(widened);
    } else {
      return static_cast<int32_t>(static_cast<uint32_t>(value) << (32 - bits));
    }
  }
  // Full scale 1.0: exact for 8 to 24 bits, rounded to the float's 24-bit
  // significand for the normalized words.
  static uint32_t f32(const unsigned char* p) {
    constexpr int scale_bits = full_words ? 31 : internal_words ? 23 : bits - 1;
    constexpr float unit = 1.0f / static_cast<float>(std::int64_t{1} << scale_bits);
    return float_bits(static_cast<float>(stored(p)) * unit);
  }

  // A 24-bit host sample is the internal sample itself.
  static void from_s24(int32_t sample, unsigned char* p) { encode(sample, p); }
  static void from_s32(int32_t sample, unsigned char* p) {
    if constexpr (full_words) {
      store_word<4, BigEndian>(p, static_cast<uint32_t>(sample));
    } else {
      encode(sample >> 8, p);
    }
  }
  static void from_f32(uint32_t bits_of_float, unsigned char* p) {
    float value = float_of_bits(bits_of_float);
    if constexpr (full_words) {
      store_word<4, BigEndian>(
          p, static_cast<uint32_t>(held_integer<float>(value * 2147483648.0f, INT32_MIN, INT32_MAX)));
    } else {
      encode(internal_of_float(value), p);
    }
  }
};

// ---- IEEE floating point ----------------------------------------------------
// Full scale 1.0. Reading truncates toward zero and saturates to the 32-bit
// range, so a wild value (or an infinity) pins at the extreme instead of
// wrapping round to the opposite sign; NaN reads as silence.
template <typename Float, bool BigEndian>
struct FloatSample {
  static constexpr int bytes = sizeof(Float);
  static constexpr bool big_endian = BigEndian;
  static constexpr bool is_float = true;
  static constexpr Float limit = 2147483648.0;  // 2^31

  static mus_sample_t beyond_range(Float scaled) {
    if (scaled >= limit) return INT32_MAX;
    if (scaled <= -limit) return INT32_MIN;
    return 0;  // NaN
  }

  static mus_sample_t decode(const unsigned char* p) {
    WordOf<bytes> bits = load_word<bytes, BigEndian>(p);
    Float value;
    std::memcpy(&value, &bits, sizeof value);
    // Scaling by a power of two is exact in the sample's own type, so the
    // product needs no wider type. One compare keeps the common case short;
    // NaN fails it as well and goes to the rare path.
    Float scaled = value * static_cast<Float>(mus_internal_full_scale);
    if (__builtin_fabs(scaled) < limit) [[likely]]
      return static_cast<int32_t>(scaled);
    return beyond_range(scaled);
  }

  // mus_pcm16_from_internal(decode(p)) without a branch: every scaled value
  // beyond 2^24 in size gives the extreme PCM sample, whether decode would
  // have saturated it or not, so it is held there before the truncation
  // (which is then always defined); NaN becomes silence.
  static std::int16_t pcm16(const unsigned char* p) {
    WordOf<bytes> bits = load_word<bytes, BigEndian>(p);
    Float value;
    std::memcpy(&value, &bits, sizeof value);
    constexpr Float hold = 16777216.0;  // 2^24
    Float scaled = value * static_cast<Float>(mus_internal_full_scale);
    scaled = scaled == scaled ? scaled : 0;
    scaled = scaled < -hold ? -hold : scaled;
    scaled = scaled > hold ? hold : scaled;
    int32_t shifted = static_cast<int32_t>(scaled) >> 8;
    return static_cast<std::int16_t>(shifted < INT16_MIN   ? INT16_MIN
                                     : shifted > INT16_MAX ? INT16_MAX
                                                           : shifted);
  }
  static constexpr bool pcm16_as_stored = false;

  static void encode(mus_sample_t sample, unsigned char* p) {
    Float value = static_cast<Float>(static_cast<double>(sample) * (1.0 / mus_internal_full_scale));
    store(value, p);
  }

  static Float value_at(const unsigned char* p) {
    WordOf<bytes> bits = load_word<bytes, BigEndian>(p);
    Float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  static void store(Float value, unsigned char* p) {
    WordOf<bytes> bits;
    std::memcpy(&bits, &value, sizeof bits);
    store_word<bytes, BigEndian>(p, bits);
  }

  // Integer host samples: truncated toward zero, held to the sample's range,
  // NaN as silence. 24-bit output is the internal sample so held.
  static int32_t s24(const unsigned char* p) {
    return held_integer<Float>(value_at(p) * static_cast<Float>(mus_internal_full_scale), internal_min,
                               internal_max);
  }
  static int32_t s32(const unsigned char* p) {
    return held_integer<Float>(value_at(p) * static_cast<Float>(2147483648.0), INT32_MIN, INT32_MAX);
  }
  // Single precision goes over bit for bit (NaN payloads too, never through
  // a floating-point register); double precision is rounded to nearest, and
  // beyond the largest float to an infinity of its sign.
  static uint32_t f32(const unsigned char* p) {
    if constexpr (sizeof(Float) == 4) {
      return load_word<4, BigEndian>(p);
    } else {
      Float value = value_at(p);
      // Half a unit in the last place above FLT_MAX: from there on IEEE
      // rounding gives the infinity.
      constexpr double overflow = 3.4028235677973366e38;
      if (value >= overflow) return float_bits(__builtin_inff());
      if (value <= -overflow) return float_bits(-__builtin_inff());
      return float_bits(static_cast<float>(value));
    }
  }

  static void from_s24(int32_t sample, unsigned char* p) { encode(sample, p); }
  static void from_s32(int32_t sample, unsigned char* p) {
    store(static_cast<Float>(sample) * static_cast<Float>(1.0 / 2147483648.0), p);
  }
  static void from_f32(uint32_t bits_of_float, unsigned char* p) {
    if constexpr (sizeof(Float) == 4) {
      store_word<4, BigEndian>(p, bits_of_float);
    } else {
      store(static_cast<Float>(float_of_bits(bits_of_float)), p);
    }
  }
};

// ---- Loops over a chunk ------------------------------------------------------
// Mono and stereo frames of the format's own width get loops with the stride
// fixed at compile time, which the compiler can unroll and vectorise; other
// layouts take the general loop. The choice is made once per chunk.
template <typename Sample, int Stride>
void decode_strided(const unsigned char* bytes, std::size_t stride_bytes, mus_sample_t* samples, int count) {
  const std::size_t stride = Stride > 0 ? static_cast<std::size_t>(Stride) : stride_bytes;
  for (int k = 0; k < count; ++k) samples[k] = Sample::decode(bytes + static_cast<std::size_t>(k) * stride);
}

template <typename Sample, int Stride>
void encode_strided(const mus_sample_t* samples, int count, unsigned char* bytes, std::size_t stride_bytes) {
  const std::size_t stride = Stride > 0 ? static_cast<std::size_t>(Stride) : stride_bytes;
  for (int k = 0; k < count; ++k) Sample::encode(samples[k], bytes + static_cast<std::size_t>(k) * stride);
}

template <typename Sample>
void decode_samples(const unsigned char* bytes, std::size_t stride_bytes, mus_sample_t* samples, int count) {
  constexpr int width = Sample::bytes;
  if (stride_bytes == width) return decode_strided<Sample, width>(bytes, stride_bytes, samples, count);
  if (stride_bytes == 2 * width)
    return decode_strided<Sample, 2 * width>(bytes, stride_bytes, samples, count);
  decode_strided<Sample, 0>(bytes, stride_bytes, samples, count);
}

template <typename Sample>
void encode_samples(const mus_sample_t* samples, int count, unsigned char* bytes, std::size_t stride_bytes) {
  constexpr int width = Sample::bytes;
  if (stride_bytes == width) return encode_strided<Sample, width>(samples, count, bytes, stride_bytes);
  if (stride_bytes == 2 * width)
    return encode_strided<Sample, 2 * width>(samples, count, bytes, stride_bytes);
  encode_strided<Sample, 0>(samples, count, bytes, stride_bytes);
}

// ---- Straight between file bytes and 16-bit PCM -------------------------------
// File and PCM are both interleaved, so one loop over the samples serves every
// channel count: sample k lies at k x stride in the file and at 2k in the PCM.
// The stride is the format's own width (fixed at compile time) unless the
// descriptor was registered with wider samples.
template <typename Sample, int Stride>
void to_pcm16_strided(const unsigned char* __restrict bytes, std::size_t stride_bytes,
                      unsigned char* __restrict pcm, std::size_t count) {
  const std::size_t stride = Stride > 0 ? static_cast<std::size_t>(Stride) : stride_bytes;
  for (std::size_t k = 0; k < count; ++k) {
    std::int16_t value = Sample::pcm16(bytes + k * stride);
    std::memcpy(pcm + 2 * k, &value, sizeof value);
  }
}

// Packed 24-bit samples, four at a time: the 12 bytes of four samples lie in
// two overlapping 64-bit words (bytes 0-7 and 4-11), loaded in the samples'
// byte order, and each PCM sample is the 16 bits of its sample's two high
// bytes, shifted out of one of them.
template <bool BigEndian>
void packed24_to_pcm16(const unsigned char* __restrict bytes, unsigned char* __restrict pcm,
                       std::size_t count) {
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const unsigned char* p = bytes + 3 * k;
    uint64_t low = load_word<8, BigEndian>(p);
    uint64_t high = load_word<8, BigEndian>(p + 4);
    // Big-endian: the high bytes at 0, 3, 6 and 9 (byte j of a word is bits
    // 56 - 8j up). Little-endian: at 1, 4, 7 and 10 (bits 8j up).
    uint64_t words[4];
    if constexpr (BigEndian) {
      words[0] = (low >> 48) & 0xFFFF;
      words[1] = (low >> 24) & 0xFFFF;
      words[2] = low & 0xFFFF;
      words[3] = (high >> 8) & 0xFFFF;
    } else {
      words[0] = (low >> 8) & 0xFFFF;
      words[1] = high & 0xFFFF;
      words[2] = (high >> 24) & 0xFFFF;
      words[3] = (high >> 48) & 0xFFFF;
    }
    // The four PCM samples in the machine's order, as one 64-bit store.
    uint64_t out = machine_is_big ? words[0] << 48 | words[1] << 32 | words[2] << 16 | words[3]
                                  : words[0] | words[1] << 16 | words[2] << 32 | words[3] << 48;
    std::memcpy(pcm + 2 * k, &out, sizeof out);
  }
  for (; k < count; ++k) {
    auto value = static_cast<std::int16_t>(load_word<2, BigEndian>(bytes + 3 * k + (BigEndian ? 0 : 1)));
    std::memcpy(pcm + 2 * k, &value, sizeof value);
  }
}

// 2-byte formats: the samples turned into PCM where they lie.
template <typename Sample>
void to_pcm16_in_place(unsigned char* bytes, std::size_t count) {
  if constexpr (!Sample::pcm16_as_stored) {
    for (std::size_t k = 0; k < count; ++k) {
      std::int16_t value = Sample::pcm16(bytes + 2 * k);
      std::memcpy(bytes + 2 * k, &value, sizeof value);
    }
  }
}

// Host PCM as the writer streams take it: signed 16-bit little-endian, or
// unsigned 8-bit. Either is a 16-bit value v (8-bit: less 128, times 256)
// whose internal sample, as the general path makes it, is v x 256.
struct Pcm16Source {
  static constexpr std::size_t bytes = 2;
  static std::int16_t value(const unsigned char* p) {
    return static_cast<std::int16_t>(load_word<2, false>(p));
  }
};
struct Pcm8Source {
  static constexpr std::size_t bytes = 1;
  static std::int16_t value(const unsigned char* p) {
    return static_cast<std::int16_t>((int32_t{*p} - 128) * 256);
  }
};

// ---- Vector kernels -----------------------------------------------------------
// The packed layouts of 4- and 8-byte samples, a vector at a time, with the
// operations of the including file's instruction set:
//
//   I, F, D            integer, float and double vectors of Ops::bytes bytes
//   load, store        unaligned
//   bswap16/32/64      the bytes of every 2-, 4- or 8-byte lane reversed
//   sra32<N>, sll32<N> shifts of the 32-bit lanes
//   pack32(a, b)       the 32-bit lanes of a, then b, held to 16 bits (saturating)
//   widen_low/high(v)  the first or second half of v's 16-bit lanes, sign-extended to 32
//   as_float, as_double, as_int   the same bits seen as another vector type
//   truncate(F)        float lanes to int32 toward zero
//   truncate(D, D)     double lanes of both, in order, to one I of int32 toward zero
//   to_float(I)        int32 lanes to float
//   to_double_low/high(I)   the first or second half of I's int32 lanes to double
//   mul, min, max, zero_nan (NaN lanes become 0), splat_f, splat_d
//   flip_top_bits16    the top bit of every 16-bit lane flipped
//   cmpgt32(a, b), select(mask, a, b), splat32   32-bit lane compares and choices
//   narrow(D, D)       the double lanes of both, in order, rounded to one vector of floats
//   store_s24(p, I)    the low 3 bytes of every 32-bit lane, packed, at p (and
//                      up to 4 bytes past them overwritten)
//   packed24_to_pcm16<BigEndian>, pcm16_to_packed24<BigEndian>, words_to_s24<BigEndian,
//   Full>, packed24_be_to_s24, packed24_to_s32<BigEndian>, floats_to_s24<BigEndian>
//                      kernels of the set's own
//                      for 3-byte samples (or none: 0 samples done)
//
// Each kernel converts the largest multiple of its step that fits in `count`
// and returns how many samples that was; the scalar loop takes the rest. Each
// gives exactly what the scalar shapes above give for every bit pattern.
template <typename Ops, bool BigEndian>
typename Ops::I words32(typename Ops::I v) {
  if constexpr (BigEndian != machine_is_big) return Ops::bswap32(v);
  return v;
}

template <typename Ops, bool BigEndian>
typename Ops::I words64(typename Ops::I v) {
  if constexpr (BigEndian != machine_is_big) return Ops::bswap64(v);
  return v;
}

// 32-bit integers: the internal sample held to 16 bits, or the top half of
// the normalized words.
template <typename Ops, typename Sample>
std::size_t int32_to_pcm16(const unsigned char* __restrict bytes, unsigned char* __restrict pcm,
                           std::size_t count) {
  using I = typename Ops::I;
  constexpr std::size_t step = Ops::bytes / 2;
  constexpr int shift = Sample::scale_shift == 0 ? 8 : 16;
  std::size_t k = 0;
  for (; k + step <= count; k += step) {
    I a = words32<Ops, Sample::big_endian>(Ops::load(bytes + 4 * k));
    I b = words32<Ops, Sample::big_endian>(Ops::load(bytes + 4 * k + Ops::bytes));
    Ops::store(pcm + 2 * k, Ops::pack32(Ops::template sra32<shift>(a), Ops::template sra32<shift>(b)));
  }
  return k;
}

// Floats: FloatSample::pcm16 a vector at a time (NaN to 0, held to 2^24,
// truncated, shifted by 8, held to 16 bits).
template <typename Ops, bool BigEndian>
typename Ops::I float_lanes_to_int(typename Ops::I bits) {
  auto scaled = Ops::mul(Ops::as_float(words32<Ops, BigEndian>(bits)), Ops::splat_f(8388608.0f));
  scaled = Ops::zero_nan(scaled);
  scaled = Ops::min(Ops::max(scaled, Ops::splat_f(-16777216.0f)), Ops::splat_f(16777216.0f));
  return Ops::template sra32<8>(Ops::truncate(scaled));
}

template <typename Ops, bool BigEndian>
typename Ops::D double_lanes(typename Ops::I bits) {
  auto scaled = Ops::mul(Ops::as_double(words64<Ops, BigEndian>(bits)), Ops::splat_d(8388608.0));
  scaled = Ops::zero_nan(scaled);
  return Ops::min(Ops::max(scaled, Ops::splat_d(-16777216.0)), Ops::splat_d(16777216.0));
}

template <typename Ops, typename Sample>
std::size_t float_to_pcm16(const unsigned char* __restrict bytes, unsigned char* __restrict pcm,
                           std::size_t count) {
  using I = typename Ops::I;
  constexpr std::size_t step = Ops::bytes / 2;
  constexpr bool big = Sample::big_endian;
  std::size_t k = 0;
  if constexpr (Sample::bytes == 4) {
    for (; k + step <= count; k += step) {
      I a = float_lanes_to_int<Ops, big>(Ops::load(bytes + 4 * k));
      I b = float_lanes_to_int<Ops, big>(Ops::load(bytes + 4 * k + Ops::bytes));
      Ops::store(pcm + 2 * k, Ops::pack32(a, b));
    }
  } else {
    for (; k + step <= count; k += step) {
      const unsigned char* p = bytes + 8 * k;
      I a = Ops::truncate(double_lanes<Ops, big>(Ops::load(p)),
                          double_lanes<Ops, big>(Ops::load(p + Ops::bytes)));
      I b = Ops::truncate(double_lanes<Ops, big>(Ops::load(p + 2 * Ops::bytes)),
                          double_lanes<Ops, big>(Ops::load(p + 3 * Ops::bytes)));
      Ops::store(pcm + 2 * k, Ops::pack32(Ops::template sra32<8>(a), Ops::template sra32<8>(b)));
    }
  }
  return k;
}

// Host 16-bit PCM (the machine's order, little-endian) to 32-bit integers:
// the internal sample v x 256, or v x 65536 for the normalized words.
template <typename Ops, typename Sample>
std::size_t pcm16_to_int32(const unsigned char* __restrict pcm, unsigned char* __restrict bytes,
                           std::size_t count) {
  using I = typename Ops::I;
  constexpr std::size_t step = Ops::bytes / 2;
  constexpr int shift = Sample::scale_shift == 0 ? 8 : 16;
  std::size_t k = 0;
  for (; k + step <= count; k += step) {
    I v = Ops::load(pcm + 2 * k);
    I a = Ops::template sll32<shift>(Ops::widen_low(v));
    I b = Ops::template sll32<shift>(Ops::widen_high(v));
    Ops::store(bytes + 4 * k, words32<Ops, Sample::big_endian>(a));
    Ops::store(bytes + 4 * k + Ops::bytes, words32<Ops, Sample::big_endian>(b));
  }
  return k;
}

// Host 16-bit PCM to floats: v / 32768, exact in either type.
template <typename Ops, typename Sample>
std::size_t pcm16_to_float(const unsigned char* __restrict pcm, unsigned char* __restrict bytes,
                           std::size_t count) {
  using I = typename Ops::I;
  constexpr std::size_t step = Ops::bytes / 2;
  constexpr bool big = Sample::big_endian;
  std::size_t k = 0;
  for (; k + step <= count; k += step) {
    I v = Ops::load(pcm + 2 * k);
    I halves[2] = {Ops::widen_low(v), Ops::widen_high(v)};
    if constexpr (Sample::bytes == 4) {
      for (int h = 0; h < 2; ++h) {
        auto value = Ops::mul(Ops::to_float(halves[h]), Ops::splat_f(1.0f / 32768));
        Ops::store(bytes + 4 * k + h * Ops::bytes, words32<Ops, big>(Ops::as_int(value)));
      }
    } else {
      for (int h = 0; h < 2; ++h) {
        auto low = Ops::mul(Ops::to_double_low(halves[h]), Ops::splat_d(1.0 / 32768));
        auto high = Ops::mul(Ops::to_double_high(halves[h]), Ops::splat_d(1.0 / 32768));
        unsigned char* out = bytes + 8 * k + 2 * h * Ops::bytes;
        Ops::store(out, words64<Ops, big>(Ops::as_int(low)));
        Ops::store(out + Ops::bytes, words64<Ops, big>(Ops::as_int(high)));
      }
    }
  }
  return k;
}

// Host 16-bit PCM to 16-bit words: the value itself in the file's order, its
// top bit flipped for the unsigned formats.
template <typename Ops, typename Sample>
std::size_t pcm16_to_int16(const unsigned char* __restrict pcm, unsigned char* __restrict bytes,
                           std::size_t count) {
  constexpr std::size_t step = Ops::bytes / 2;
  std::size_t k = 0;
  for (; k + step <= count; k += step) {
    typename Ops::I v = Ops::load(pcm + 2 * k);
    if constexpr (Sample::is_unsigned) v = Ops::flip_top_bits16(v);
    if constexpr (Sample::big_endian != machine_is_big) v = Ops::bswap16(v);
    Ops::store(bytes + 2 * k, v);
  }
  return k;
}

// The kernel for a shape, or 0 samples done where it has none.
template <typename Ops, typename Sample>
std::size_t to_pcm16_vector(const unsigned char* bytes, unsigned char* pcm, std::size_t count) {
  if constexpr (Sample::is_float) return float_to_pcm16<Ops, Sample>(bytes, pcm, count);
  if constexpr (!Sample::is_float && Sample::bytes == 4)
    return int32_to_pcm16<Ops, Sample>(bytes, pcm, count);
  return 0;
}

template <typename Ops, typename Sample>
std::size_t from_pcm16_vector(const unsigned char* pcm, unsigned char* bytes, std::size_t count) {
  if constexpr (Sample::is_float) return pcm16_to_float<Ops, Sample>(pcm, bytes, count);
  if constexpr (!Sample::is_float && Sample::bytes == 4)
    return pcm16_to_int32<Ops, Sample>(pcm, bytes, count);
  if constexpr (!Sample::is_float && Sample::bytes == 2)
    return pcm16_to_int16<Ops, Sample>(pcm, bytes, count);
  if constexpr (Sample::bytes == 3)
    return Ops::template pcm16_to_packed24<Sample::big_endian>(pcm, bytes, count);
  return 0;
}

// ---- Straight between file bytes and 16-bit PCM, dispatched -----------------------
template <typename Ops, typename Sample>
void to_pcm16(const unsigned char* bytes, std::size_t stride_bytes, unsigned char* pcm, std::size_t count) {
  if constexpr (Sample::bytes == 3) {
    if (stride_bytes == 3) {
      std::size_t done = Ops::template packed24_to_pcm16<Sample::big_endian>(bytes, pcm, count);
      return packed24_to_pcm16<Sample::big_endian>(bytes + 3 * done, pcm + 2 * done, count - done);
    }
  }
  if (stride_bytes == Sample::bytes) {
    std::size_t done = to_pcm16_vector<Ops, Sample>(bytes, pcm, count);
    return to_pcm16_strided<Sample, Sample::bytes>(bytes + done * Sample::bytes, stride_bytes, pcm + 2 * done,
                                                   count - done);
  }
  to_pcm16_strided<Sample, 0>(bytes, stride_bytes, pcm, count);
}

template <typename Ops, typename Sample, typename Source>
void from_pcm(const unsigned char* __restrict pcm, std::size_t count, unsigned char* __restrict bytes,
              std::size_t stride_bytes) {
  const std::size_t stride = stride_bytes;
  if (stride == Sample::bytes) {
    std::size_t k = 0;
    if constexpr (std::is_same_v<Source, Pcm16Source>) k = from_pcm16_vector<Ops, Sample>(pcm, bytes, count);
    for (; k < count; ++k)
      Sample::encode(Source::value(pcm + k * Source::bytes) * 256, bytes + k * Sample::bytes);
  } else {
    for (std::size_t k = 0; k < count; ++k)
      Sample::encode(Source::value(pcm + k * Source::bytes) * 256, bytes + k * stride);
  }
}

// ---- Straight between file bytes and the wider host samples ---------------------
// Little-endian host samples of 24 bits (packed), 32 bits and IEEE single
// precision (moved as its bits). `take` converts one stored sample into one
// host sample, `give` the other way; each calls the data format's own
// converter for the shape, so no sample passes through a narrower one.
struct Pcm24Host {
  static constexpr std::size_t bytes = 3;
  template <typename Sample>
  static void take(const unsigned char* stored, unsigned char* pcm) {
    store_word<3, false>(pcm, static_cast<uint32_t>(Sample::s24(stored)));
  }
  template <typename Sample>
  static void give(const unsigned char* pcm, unsigned char* stored) {
    Sample::from_s24(static_cast<int32_t>(load_word<3, false>(pcm) << 8) >> 8, stored);
  }
};
struct Pcm32Host {
  static constexpr std::size_t bytes = 4;
  template <typename Sample>
  static void take(const unsigned char* stored, unsigned char* pcm) {
    store_word<4, false>(pcm, static_cast<uint32_t>(Sample::s32(stored)));
  }
  template <typename Sample>
  static void give(const unsigned char* pcm, unsigned char* stored) {
    Sample::from_s32(static_cast<int32_t>(load_word<4, false>(pcm)), stored);
  }
};
struct Float32Host {
  static constexpr std::size_t bytes = 4;
  template <typename Sample>
  static void take(const unsigned char* stored, unsigned char* pcm) {
    store_word<4, false>(pcm, Sample::f32(stored));
  }
  template <typename Sample>
  static void give(const unsigned char* pcm, unsigned char* stored) {
    Sample::from_f32(load_word<4, false>(pcm), stored);
  }
};

// As the 16-bit loops: one loop over the interleaved samples of every
// channel, the stride fixed at compile time for samples of the format's own
// width.
template <typename Sample, typename Host, int Stride>
void to_host_strided(const unsigned char* __restrict bytes, std::size_t stride_bytes,
                     unsigned char* __restrict pcm, std::size_t count) {
  const std::size_t stride = Stride > 0 ? static_cast<std::size_t>(Stride) : stride_bytes;
  for (std::size_t k = 0; k < count; ++k)
    Host::template take<Sample>(bytes + k * stride, pcm + k * Host::bytes);
}

// Vector kernels into the wider host samples (see the vector kernels above):
// the 32-bit words to 32-bit PCM (the normalized ones as they are, the others
// moved up by 8 bits, held to the 32-bit range), doubles to floats (rounded
// to nearest, an infinity beyond the largest float, as the scalar conversion
// gives), doubles to 24- and 32-bit PCM (held and truncated as the scalar
// conversion does), and packed 24-bit samples as they are into 24-bit PCM; the rest
// with the set's own byte-shuffle kernels, where it has them.
// Doubles to int32 as held_integer makes them, 2 x Ops::bytes / 8 at a time:
// x scale, NaN to 0, held to [low, high] (both exact in a double), truncated
// toward zero.
template <typename Ops, bool BigEndian>
typename Ops::I held_doubles(const unsigned char* p, double scale, double low, double high) {
  auto held = [&](const unsigned char* q) {
    auto value = Ops::as_double(words64<Ops, BigEndian>(Ops::load(q)));
    auto scaled = Ops::zero_nan(Ops::mul(value, Ops::splat_d(scale)));
    return Ops::min(Ops::max(scaled, Ops::splat_d(low)), Ops::splat_d(high));
  };
  return Ops::truncate(held(p), held(p + Ops::bytes));
}

template <typename Ops, typename Sample, typename Host>
std::size_t to_host_vector(const unsigned char* __restrict bytes, unsigned char* __restrict pcm,
                           std::size_t count) {
  using I = typename Ops::I;
  constexpr std::size_t lanes = Ops::bytes / 4;
  std::size_t k = 0;
  if constexpr (Sample::is_float) {
    constexpr bool big = Sample::big_endian;
    if constexpr (Sample::bytes == 4 && std::is_same_v<Host, Pcm24Host>) {
      k = Ops::template floats_to_s24<Sample::big_endian>(bytes, pcm, count);
    } else if constexpr (Sample::bytes == 8 && std::is_same_v<Host, Pcm32Host>) {
      for (; k + lanes <= count; k += lanes)
        Ops::store(pcm + 4 * k, held_doubles<Ops, big>(bytes + 8 * k, 2147483648.0, INT32_MIN, INT32_MAX));
    } else if constexpr (Sample::bytes == 8 && std::is_same_v<Host, Pcm24Host>) {
      // store_s24 writes up to 4 bytes past its samples: two samples' room.
      for (; k + lanes + 2 <= count; k += lanes)
        Ops::store_s24(pcm + 3 * k, held_doubles<Ops, big>(bytes + 8 * k, mus_internal_full_scale,
                                                           internal_min, internal_max));
    } else if constexpr (Sample::bytes == 8 && std::is_same_v<Host, Float32Host>) {
      for (; k + lanes <= count; k += lanes) {
        const unsigned char* p = bytes + 8 * k;
        auto low = Ops::as_double(words64<Ops, big>(Ops::load(p)));
        auto high = Ops::as_double(words64<Ops, big>(Ops::load(p + Ops::bytes)));
        Ops::store(pcm + 4 * k, Ops::narrow(low, high));
      }
    }
  } else if constexpr (Sample::bytes == 4 && std::is_same_v<Host, Pcm32Host>) {
    for (; k + lanes <= count; k += lanes) {
      I v = words32<Ops, Sample::big_endian>(Ops::load(bytes + 4 * k));
      if constexpr (Sample::internal_words) {
        I moved = Ops::template sll32<8>(v);
        moved = Ops::select(Ops::cmpgt32(v, Ops::splat32(internal_max)), Ops::splat32(INT32_MAX), moved);
        v = Ops::select(Ops::cmpgt32(Ops::splat32(internal_min), v), Ops::splat32(INT32_MIN), moved);
      }
      Ops::store(pcm + 4 * k, v);
    }
  } else if constexpr (Sample::bytes == 4 && std::is_same_v<Host, Pcm24Host>) {
    k = Ops::template words_to_s24<Sample::big_endian, Sample::full_words>(bytes, pcm, count);
  } else if constexpr (Sample::bytes == 3 && std::is_same_v<Host, Pcm24Host>) {
    if constexpr (!Sample::big_endian) {
      std::memcpy(pcm, bytes, 3 * count);
      k = count;
    } else {
      k = Ops::packed24_be_to_s24(bytes, pcm, count);
    }
  } else if constexpr (Sample::bytes == 3 && std::is_same_v<Host, Pcm32Host>) {
    k = Ops::template packed24_to_s32<Sample::big_endian>(bytes, pcm, count);
  }
  return k;
}

template <typename Ops, typename Sample, typename Host>
void to_host(const unsigned char* bytes, std::size_t stride_bytes, unsigned char* pcm, std::size_t count) {
  if (stride_bytes == Sample::bytes) {
    std::size_t done = 0;
    if constexpr (Sample::bytes >= 3) done = to_host_vector<Ops, Sample, Host>(bytes, pcm, count);
    return to_host_strided<Sample, Host, Sample::bytes>(bytes + done * Sample::bytes, stride_bytes,
                                                        pcm + done * Host::bytes, count - done);
  }
  to_host_strided<Sample, Host, 0>(bytes, stride_bytes, pcm, count);
}

template <typename Sample, typename Host, int Stride>
void from_host_strided(const unsigned char* __restrict pcm, std::size_t count,
                       unsigned char* __restrict bytes, std::size_t stride_bytes) {
  const std::size_t stride = Stride > 0 ? static_cast<std::size_t>(Stride) : stride_bytes;
  for (std::size_t k = 0; k < count; ++k)
    Host::template give<Sample>(pcm + k * Host::bytes, bytes + k * stride);
}

template <typename Sample, typename Host>
void from_host(const unsigned char* pcm, std::size_t count, unsigned char* bytes, std::size_t stride_bytes) {
  if (stride_bytes == Sample::bytes)
    return from_host_strided<Sample, Host, Sample::bytes>(pcm, count, bytes, stride_bytes);
  from_host_strided<Sample, Host, 0>(pcm, count, bytes, stride_bytes);
}

// One row per data format: its converters to and from the internal sample,
// and to and from host PCM of every shape (indexed by mus_pcm_shape; no
// reader delivers unsigned 8-bit PCM, so that decoder is null).
// The row of one PCM shape.
template <typename Ops, typename Sample>
constexpr SampleCodecRow row_of() {
  mus_pcm16_in_place_t in_place = nullptr;
  if constexpr (Sample::bytes == 2) in_place = to_pcm16_in_place<Sample>;
  return {decode_samples<Sample>,
          encode_samples<Sample>,
          {nullptr, to_pcm16<Ops, Sample>, to_host<Ops, Sample, Pcm24Host>, to_host<Ops, Sample, Pcm32Host>,
           to_host<Ops, Sample, Float32Host>},
          in_place,
          {from_pcm<Ops, Sample, Pcm8Source>, from_pcm<Ops, Sample, Pcm16Source>,
           from_host<Sample, Pcm24Host>, from_host<Sample, Pcm32Host>, from_host<Sample, Float32Host>},
          Sample::pcm16_as_stored};
}
constexpr bool big = true;
constexpr bool little = false;
constexpr bool is_unsigned = true;
constexpr bool is_signed = false;

struct SampleCodecRows {
  SampleCodecRow row[sample_codec_row_count];
};

// The rows of every PCM format; G.711's are the baseline's own (table
// lookups), and empty here: a set that expands G.711 itself puts its own
// decoders into a copy of the baseline's rows.
template <typename Ops>
constexpr SampleCodecRows pcm_rows() {
  SampleCodecRows rows{};
  rows.row[mus_bshort] = row_of<Ops, IntegerSample<2, big, is_signed, 8>>();
  rows.row[mus_byte] = row_of<Ops, IntegerSample<1, big, is_signed, 16>>();
  rows.row[mus_bfloat] = row_of<Ops, FloatSample<float, big>>();
  rows.row[mus_bint] = row_of<Ops, IntegerSample<4, big, is_signed, 0>>();
  rows.row[mus_ubyte] = row_of<Ops, IntegerSample<1, big, is_unsigned, 16>>();
  rows.row[mus_b24int] = row_of<Ops, IntegerSample<3, big, is_signed, 0>>();
  rows.row[mus_bdouble] = row_of<Ops, FloatSample<double, big>>();
  rows.row[mus_lshort] = row_of<Ops, IntegerSample<2, little, is_signed, 8>>();
  rows.row[mus_lint] = row_of<Ops, IntegerSample<4, little, is_signed, 0>>();
  rows.row[mus_lfloat] = row_of<Ops, FloatSample<float, little>>();
  rows.row[mus_ldouble] = row_of<Ops, FloatSample<double, little>>();
  rows.row[mus_ubshort] = row_of<Ops, IntegerSample<2, big, is_unsigned, 8>>();
  rows.row[mus_ulshort] = row_of<Ops, IntegerSample<2, little, is_unsigned, 8>>();
  rows.row[mus_l24int] = row_of<Ops, IntegerSample<3, little, is_signed, 0>>();
  rows.row[mus_bintn] = row_of<Ops, IntegerSample<4, big, is_signed, -8>>();
  rows.row[mus_lintn] = row_of<Ops, IntegerSample<4, little, is_signed, -8>>();
  return rows;
}
}  // namespace
