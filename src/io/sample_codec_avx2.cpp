// The converter rows for processors with AVX2, compiled with -mavx2 and used
// only after the processor has been asked whether it has it. 32-byte
// vectors, and the byte shuffle (vpshufb) for the byte order of 4- and 8-byte
// words. The 256-bit packs and unpacks work within each 128-bit half, so the
// halves are put back in sample order after them.
//
// This file includes no header whose inline functions it could emit (see
// sample_shapes.h): a copy compiled with -mavx2 could otherwise be the one
// the linker keeps for the whole module.
#include <immintrin.h>

#include "io/sample_shapes.h"

namespace {
struct Avx2 {
  using I = __m256i;
  using F = __m256;
  using D = __m256d;
  static constexpr std::size_t bytes = 32;

  static I load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void store(unsigned char* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

  static I shuffle(I v, char a, char b, char c, char d, char e, char f, char g, char h) {
    const I order =
        _mm256_setr_epi8(a, b, c, d, e, f, g, h, static_cast<char>(a + 8), static_cast<char>(b + 8),
                         static_cast<char>(c + 8), static_cast<char>(d + 8), static_cast<char>(e + 8),
                         static_cast<char>(f + 8), static_cast<char>(g + 8), static_cast<char>(h + 8), a, b,
                         c, d, e, f, g, h, static_cast<char>(a + 8), static_cast<char>(b + 8),
                         static_cast<char>(c + 8), static_cast<char>(d + 8), static_cast<char>(e + 8),
                         static_cast<char>(f + 8), static_cast<char>(g + 8), static_cast<char>(h + 8));
    return _mm256_shuffle_epi8(v, order);
  }
  static I bswap16(I v) { return shuffle(v, 1, 0, 3, 2, 5, 4, 7, 6); }
  static I bswap32(I v) { return shuffle(v, 3, 2, 1, 0, 7, 6, 5, 4); }
  static I bswap64(I v) { return shuffle(v, 7, 6, 5, 4, 3, 2, 1, 0); }

  template <int N>
  static I sra32(I v) {
    return _mm256_srai_epi32(v, N);
  }
  template <int N>
  static I sll32(I v) {
    return _mm256_slli_epi32(v, N);
  }
  // vpackssdw packs within each half: a0-3 b0-3 | a4-7 b4-7, put in order.
  static I pack32(I a, I b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
  static I widen_low(I v) { return _mm256_cvtepi16_epi32(_mm256_castsi256_si128(v)); }
  static I widen_high(I v) { return _mm256_cvtepi16_epi32(_mm256_extracti128_si256(v, 1)); }

  static F as_float(I v) { return _mm256_castsi256_ps(v); }
  static D as_double(I v) { return _mm256_castsi256_pd(v); }
  static I as_int(F v) { return _mm256_castps_si256(v); }
  static I as_int(D v) { return _mm256_castpd_si256(v); }
  static F splat_f(float x) { return _mm256_set1_ps(x); }
  static D splat_d(double x) { return _mm256_set1_pd(x); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  static F min(F a, F b) { return _mm256_min_ps(a, b); }
  static D min(D a, D b) { return _mm256_min_pd(a, b); }
  static F max(F a, F b) { return _mm256_max_ps(a, b); }
  static D max(D a, D b) { return _mm256_max_pd(a, b); }
  static F zero_nan(F v) { return _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q)); }
  static D zero_nan(D v) { return _mm256_and_pd(v, _mm256_cmp_pd(v, v, _CMP_ORD_Q)); }
  static I truncate(F v) { return _mm256_cvttps_epi32(v); }
  static I truncate(D a, D b) { return _mm256_set_m128i(_mm256_cvttpd_epi32(b), _mm256_cvttpd_epi32(a)); }
  static F to_float(I v) { return _mm256_cvtepi32_ps(v); }
  static D to_double_low(I v) { return _mm256_cvtepi32_pd(_mm256_castsi256_si128(v)); }
  static D to_double_high(I v) { return _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)); }
  static I flip_top_bits16(I v) { return _mm256_xor_si256(v, _mm256_set1_epi16(static_cast<short>(0x8000))); }

  // A shuffle of each half's bytes a to h into its low 8 bytes, zeros above.
  static I shuffle_low(char a, char b, char c, char d, char e, char f, char g, char h) {
    return _mm256_setr_epi8(a, b, c, d, e, f, g, h, -1, -1, -1, -1, -1, -1, -1, -1, a, b, c, d, e, f, g, h,
                            -1, -1, -1, -1, -1, -1, -1, -1);
  }
  // Two groups of four packed 24-bit samples, one to each 128-bit half.
  static I two_groups(const unsigned char* p) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  }
  // Packed 24-bit samples, 16 at a time: four samples (12 bytes) to each
  // half, loaded from where they start; the shuffle takes the two high bytes
  // of each as its PCM sample, in the machine's order, into the half's low 8
  // bytes. Each 16-byte load reads 4 bytes past its samples, so the loop
  // stops while those bytes still lie within the count.
  template <bool BigEndian>
  static std::size_t packed24_to_pcm16(const unsigned char* __restrict file_bytes,
                                       unsigned char* __restrict pcm, std::size_t count) {
    const I high_bytes =
        BigEndian ? shuffle_low(1, 0, 4, 3, 7, 6, 10, 9) : shuffle_low(1, 2, 4, 5, 7, 8, 10, 11);
    std::size_t k = 0;
    for (; k + 18 <= count; k += 16) {
      const unsigned char* p = file_bytes + 3 * k;
      I first = _mm256_shuffle_epi8(two_groups(p), high_bytes);        // 0-3 | 4-7
      I second = _mm256_shuffle_epi8(two_groups(p + 24), high_bytes);  // 8-11 | 12-15
      // 0-3 8-11 | 4-7 12-15, then in order.
      store(pcm + 2 * k, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(first, second), 0xD8));
    }
    return k;
  }
  // Host 16-bit PCM to packed 24-bit samples (the value as the high two bytes,
  // a zero byte below), 8 at a time: four PCM samples to each half, shuffled
  // into 12 bytes and stored as 16, whose last 4 the next store (or the
  // scalar loop) writes over; the loop stops while they lie within the count.
  template <bool BigEndian>
  static std::size_t pcm16_to_packed24(const unsigned char* __restrict pcm,
                                       unsigned char* __restrict file_bytes, std::size_t count) {
    const I spread = BigEndian ? _mm256_setr_epi8(1, 0, -1, 3, 2, -1, 5, 4, -1, 7, 6, -1, -1, -1, -1, -1, 1,
                                                  0, -1, 3, 2, -1, 5, 4, -1, 7, 6, -1, -1, -1, -1, -1)
                               : _mm256_setr_epi8(-1, 0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, -1, -1, -1, -1,
                                                  0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, -1, -1, -1);
    std::size_t k = 0;
    for (; k + 10 <= count; k += 8) {
      __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcm + 2 * k));
      // Samples 0-3 to the low half, 4-7 to the high half.
      I halves = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(_mm256_castsi128_si256(eight), 0x50), spread);
      unsigned char* out = file_bytes + 3 * k;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(halves));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(halves, 1));
    }
    return k;
  }

  static I cmpgt32(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  static I select(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
  static I splat32(int x) { return _mm256_set1_epi32(x); }
  static I narrow(D a, D b) {
    return _mm256_castps_si256(_mm256_set_m128(_mm256_cvtpd_ps(b), _mm256_cvtpd_ps(a)));
  }

  // The low 12 bytes of each half stored: 16 bytes at `out` and at `out` +
  // 12, the second overwriting the 4 bytes past the first's 12 (the caller
  // leaves room for the 4 past the second).
  static void store_twelves(unsigned char* out, I v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(v, 1));
  }
  // The three low bytes of each 32-bit lane, packed into each half's low 12.
  static I low_threes(I v) {
    const I order = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                     8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(v, order);
  }
  static void store_s24(unsigned char* out, I v) { store_twelves(out, low_threes(v)); }
  // 32-bit words to 24-bit PCM, 8 at a time: the normalized words lose their
  // low byte, the others are held to the 24-bit range.
  template <bool BigEndian, bool Full>
  static std::size_t words_to_s24(const unsigned char* __restrict file_bytes, unsigned char* __restrict pcm,
                                  std::size_t count) {
    std::size_t k = 0;
    for (; k + 10 <= count; k += 8) {
      I v = load(file_bytes + 4 * k);
      if constexpr (BigEndian) v = bswap32(v);
      if constexpr (Full) {
        v = _mm256_srai_epi32(v, 8);
      } else {
        v = _mm256_min_epi32(_mm256_max_epi32(v, splat32(-(1 << 23))), splat32((1 << 23) - 1));
      }
      store_twelves(pcm + 3 * k, low_threes(v));
    }
    return k;
  }
  // Floats to 24-bit PCM, 8 at a time: x 2^23, NaN to 0, held to the 24-bit
  // range (both bounds exact in a float), truncated toward zero.
  template <bool BigEndian>
  static std::size_t floats_to_s24(const unsigned char* __restrict stored, unsigned char* __restrict pcm,
                                   std::size_t count) {
    std::size_t k = 0;
    for (; k + 10 <= count; k += 8) {
      I v = load(stored + 4 * k);
      if constexpr (BigEndian) v = bswap32(v);
      F scaled = zero_nan(mul(as_float(v), splat_f(8388608.0f)));
      scaled = min(max(scaled, splat_f(-8388608.0f)), splat_f(8388607.0f));
      store_twelves(pcm + 3 * k, low_threes(truncate(scaled)));
    }
    return k;
  }
  // Big-endian packed 24-bit samples to little-endian ones, 8 at a time.
  static std::size_t packed24_be_to_s24(const unsigned char* __restrict file_bytes,
                                        unsigned char* __restrict pcm, std::size_t count) {
    const I reverse = _mm256_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1, 2, 1, 0, 5, 4, 3,
                                       8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
    std::size_t k = 0;
    for (; k + 10 <= count; k += 8)
      store_twelves(pcm + 3 * k, _mm256_shuffle_epi8(two_groups(file_bytes + 3 * k), reverse));
    return k;
  }
  // Packed 24-bit samples to 32-bit PCM (moved up by 8 bits), 8 at a time.
  template <bool BigEndian>
  static std::size_t packed24_to_s32(const unsigned char* __restrict file_bytes,
                                     unsigned char* __restrict pcm, std::size_t count) {
    const I spread = BigEndian ? _mm256_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2,
                                                  1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                               : _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                                  1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    std::size_t k = 0;
    for (; k + 10 <= count; k += 8)
      store(pcm + 4 * k, _mm256_shuffle_epi8(two_groups(file_bytes + 3 * k), spread));
    return k;
  }
};

// ---- G.711 to 16-bit PCM ----------------------------------------------------------
// The expansion computed 16 code bytes at a time instead of looked up one at
// a time: each code widened to a 16-bit lane, its exponent's power of two
// taken from a byte shuffle of eight powers (the lane's high byte indexes a
// zero), the mantissa moved into place and multiplied by it, the sign applied
// last. Every lane stays within 16 bits (the largest magnitude is 32256
// before mu-law's bias comes off).
struct Mulaw {
  // Every bit inverted; sign in bit 7, 3-bit exponent, 4-bit mantissa; the
  // magnitude ((mantissa << 3) + 0x84) << exponent, less 0x84; bit 7 set is
  // negative.
  static __m256i expand(__m256i codes) {
    const __m256i powers =
        _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, static_cast<char>(128), 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8,
                         16, 32, 64, static_cast<char>(128), 0, 0, 0, 0, 0, 0, 0, 0);
    __m256i u = _mm256_xor_si256(codes, _mm256_set1_epi16(0xFF));
    __m256i exponent = _mm256_and_si256(_mm256_srli_epi16(u, 4), _mm256_set1_epi16(0x07));
    __m256i power =
        _mm256_shuffle_epi8(powers, _mm256_or_si256(exponent, _mm256_set1_epi16(static_cast<short>(0x8000))));
    __m256i base = _mm256_add_epi16(_mm256_slli_epi16(_mm256_and_si256(u, _mm256_set1_epi16(0x0F)), 3),
                                    _mm256_set1_epi16(0x84));
    __m256i magnitude = _mm256_sub_epi16(_mm256_mullo_epi16(base, power), _mm256_set1_epi16(0x84));
    __m256i negative = _mm256_srai_epi16(_mm256_slli_epi16(u, 8), 15);
    return _mm256_sub_epi16(_mm256_xor_si256(magnitude, negative), negative);
  }
};

struct Alaw {
  // The even bits toggled; 3-bit exponent, 4-bit mantissa; exponent 0 is
  // (mantissa << 4) + 8, exponent e > 0 adds 0x100 and doubles e - 1 times;
  // bit 7 set is positive.
  static __m256i expand(__m256i codes) {
    const __m256i powers = _mm256_setr_epi8(1, 1, 2, 4, 8, 16, 32, 64, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 4, 8,
                                            16, 32, 64, 0, 0, 0, 0, 0, 0, 0, 0);
    __m256i t = _mm256_xor_si256(codes, _mm256_set1_epi16(0x55));
    __m256i exponent = _mm256_and_si256(_mm256_srli_epi16(t, 4), _mm256_set1_epi16(0x07));
    __m256i power =
        _mm256_shuffle_epi8(powers, _mm256_or_si256(exponent, _mm256_set1_epi16(static_cast<short>(0x8000))));
    __m256i leading = _mm256_slli_epi16(_mm256_min_epu16(exponent, _mm256_set1_epi16(1)), 8);
    __m256i base = _mm256_add_epi16(_mm256_slli_epi16(_mm256_and_si256(t, _mm256_set1_epi16(0x0F)), 4),
                                    _mm256_add_epi16(leading, _mm256_set1_epi16(8)));
    __m256i magnitude = _mm256_mullo_epi16(base, power);
    __m256i positive = _mm256_srai_epi16(_mm256_slli_epi16(t, 8), 15);
    return _mm256_blendv_epi8(_mm256_sub_epi16(_mm256_setzero_si256(), magnitude), magnitude, positive);
  }
};

// Code bytes `stride_bytes` apart to 16-bit PCM. Packed codes are loaded 16
// at a time; the last few, and codes further apart, are gathered into a
// zeroed block of 16 first, so every sample takes the same expansion.
template <typename Law>
void g711_to_pcm16(const unsigned char* bytes, std::size_t stride_bytes, unsigned char* pcm,
                   std::size_t count) {
  std::size_t k = 0;
  if (stride_bytes == 1) {
    for (; k + 16 <= count; k += 16) {
      __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + k));
      Avx2::store(pcm + 2 * k, Law::expand(_mm256_cvtepu8_epi16(codes)));
    }
  }
  for (; k < count; k += 16) {
    std::size_t n = count - k < 16 ? count - k : 16;
    unsigned char codes[16] = {};
    for (std::size_t j = 0; j < n; ++j) codes[j] = bytes[(k + j) * stride_bytes];
    unsigned char out[32];
    Avx2::store(out,
                Law::expand(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes)))));
    std::memcpy(pcm + 2 * k, out, 2 * n);
  }
}

// The PCM formats' rows of this set, and G.711's rows of the baseline (table
// lookups everywhere else) with their 16-bit PCM decoders of this set. Made on
// first use, which comes only after the processor has been found to run AVX2.
SampleCodecRows make_rows() {
  SampleCodecRows rows = pcm_rows<Avx2>();
  const SampleCodecRow* baseline = sample_codec_sse2::rows();
  rows.row[mus_mulaw] = baseline[mus_mulaw];
  rows.row[mus_mulaw].to_pcm[mus_pcm_s16] = g711_to_pcm16<Mulaw>;
  rows.row[mus_alaw] = baseline[mus_alaw];
  rows.row[mus_alaw].to_pcm[mus_pcm_s16] = g711_to_pcm16<Alaw>;
  return rows;
}
}  // namespace

namespace sample_codec_avx2 {
const SampleCodecRow* rows() {
  static const SampleCodecRows avx2_rows = make_rows();
  return avx2_rows.row;
}
}  // namespace sample_codec_avx2
