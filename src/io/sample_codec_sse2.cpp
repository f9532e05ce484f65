// The converter rows of the baseline instruction set, SSE2 (every x86-64
// processor; the 32-bit module is built for it too), and the G.711 rows that
// every instruction set shares.
//
// SSE2 has no byte shuffle, so the byte order of 4- and 8-byte words is
// reversed with the 16-bit lane shuffles and shifts: the two halves of each
// 32-bit lane swapped (pshuflw/pshufhw), then the bytes of each 16-bit lane.
#include <emmintrin.h>

#include <array>
#include <cstdint>

#include "io/io.h"
#include "io/sample_shapes.h"

namespace {
struct Sse2 {
  using I = __m128i;
  using F = __m128;
  using D = __m128d;
  static constexpr std::size_t bytes = 16;

  static I load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void store(unsigned char* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

  static I bswap16(I v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }
  static I bswap32(I v) { return bswap16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1)); }
  static I bswap64(I v) { return bswap16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B)); }

  template <int N>
  static I sra32(I v) {
    return _mm_srai_epi32(v, N);
  }
  template <int N>
  static I sll32(I v) {
    return _mm_slli_epi32(v, N);
  }
  static I pack32(I a, I b) { return _mm_packs_epi32(a, b); }
  static I widen_low(I v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
  static I widen_high(I v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); }

  static F as_float(I v) { return _mm_castsi128_ps(v); }
  static D as_double(I v) { return _mm_castsi128_pd(v); }
  static I as_int(F v) { return _mm_castps_si128(v); }
  static I as_int(D v) { return _mm_castpd_si128(v); }
  static F splat_f(float x) { return _mm_set1_ps(x); }
  static D splat_d(double x) { return _mm_set1_pd(x); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static D mul(D a, D b) { return _mm_mul_pd(a, b); }
  static F min(F a, F b) { return _mm_min_ps(a, b); }
  static D min(D a, D b) { return _mm_min_pd(a, b); }
  static F max(F a, F b) { return _mm_max_ps(a, b); }
  static D max(D a, D b) { return _mm_max_pd(a, b); }
  static F zero_nan(F v) { return _mm_and_ps(v, _mm_cmpord_ps(v, v)); }
  static D zero_nan(D v) { return _mm_and_pd(v, _mm_cmpord_pd(v, v)); }
  static I truncate(F v) { return _mm_cvttps_epi32(v); }
  static I truncate(D a, D b) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(a), _mm_cvttpd_epi32(b)); }
  static F to_float(I v) { return _mm_cvtepi32_ps(v); }
  static D to_double_low(I v) { return _mm_cvtepi32_pd(v); }
  static D to_double_high(I v) { return _mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)); }
  static I flip_top_bits16(I v) { return _mm_xor_si128(v, _mm_set1_epi16(static_cast<short>(0x8000))); }

  // Without a byte shuffle, packed 24-bit samples stay with the scalar loop's
  // 64-bit words.
  template <bool BigEndian>
  static std::size_t packed24_to_pcm16(const unsigned char*, unsigned char*, std::size_t) {
    return 0;
  }
  template <bool BigEndian>
  static std::size_t pcm16_to_packed24(const unsigned char*, unsigned char*, std::size_t) {
    return 0;
  }
  template <bool BigEndian, bool Full>
  static std::size_t words_to_s24(const unsigned char*, unsigned char*, std::size_t) {
    return 0;
  }
  static std::size_t packed24_be_to_s24(const unsigned char*, unsigned char*, std::size_t) { return 0; }
  template <bool BigEndian>
  static std::size_t floats_to_s24(const unsigned char*, unsigned char*, std::size_t) {
    return 0;
  }
  template <bool BigEndian>
  static std::size_t packed24_to_s32(const unsigned char*, unsigned char*, std::size_t) {
    return 0;
  }
  static I cmpgt32(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static I select(I mask, I a, I b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  static I splat32(int x) { return _mm_set1_epi32(x); }
  // Lane i's 3 bytes moved down by i bytes to 3i; one store of 16 bytes.
  static void store_s24(unsigned char* p, I v) {
    const I low3 = _mm_setr_epi32(0xFFFFFF, 0, 0, 0);
    I packed = _mm_and_si128(v, low3);
    packed = _mm_or_si128(packed, _mm_srli_si128(_mm_and_si128(v, _mm_slli_si128(low3, 4)), 1));
    packed = _mm_or_si128(packed, _mm_srli_si128(_mm_and_si128(v, _mm_slli_si128(low3, 8)), 2));
    packed = _mm_or_si128(packed, _mm_srli_si128(_mm_and_si128(v, _mm_slli_si128(low3, 12)), 3));
    store(p, packed);
  }
  static I narrow(D a, D b) { return _mm_castps_si128(_mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b))); }
};

// ---- G.711 ----------------------------------------------------------------------
// The code byte of every 16-bit value, indexed by the value's bits; made on
// first use (once per process, not at each load of the module).
template <unsigned char (*Encode)(int)>
const std::array<unsigned char, 65536>& code_table() {
  static const std::array<unsigned char, 65536> table = [] {
    std::array<unsigned char, 65536> codes{};
    for (int bits = 0; bits < 65536; ++bits)
      codes[static_cast<std::size_t>(bits)] = Encode(static_cast<std::int16_t>(bits));
    return codes;
  }();
  return table;
}

// One code byte per sample, a 16-bit linear value on the other side.
template <const int* DecodeTable, unsigned char (*Encode)(int)>
struct CompandedSample {
  static constexpr int bytes = 1;
  static constexpr bool is_float = false;
  static constexpr bool is_unsigned = false;
  static constexpr bool big_endian = false;
  static mus_sample_t decode(const unsigned char* p) { return DecodeTable[*p] * 256; }
  static std::int16_t pcm16(const unsigned char* p) { return static_cast<std::int16_t>(DecodeTable[*p]); }
  static constexpr bool pcm16_as_stored = false;
  static void encode(mus_sample_t sample, unsigned char* p) { *p = Encode(sample >> 8); }
  // The 16-bit linear value widened, exactly.
  static int32_t s24(const unsigned char* p) { return DecodeTable[*p] * 256; }
  static int32_t s32(const unsigned char* p) { return DecodeTable[*p] * 65536; }
  static uint32_t f32(const unsigned char* p) {
    return float_bits(static_cast<float>(DecodeTable[*p]) * (1.0f / 32768.0f));
  }
  static void from_s24(int32_t sample, unsigned char* p) { encode(sample, p); }
  static void from_s32(int32_t sample, unsigned char* p) { *p = Encode(sample >> 16); }
  static void from_f32(uint32_t bits_of_float, unsigned char* p) {
    encode(internal_of_float(float_of_bits(bits_of_float)), p);
  }
};

// Host PCM is 16-bit already (or 8-bit, made 16-bit): its code byte is looked up.
template <typename Sample, unsigned char (*Encode)(int), typename Source>
void companded_from_pcm(const unsigned char* __restrict pcm, std::size_t count,
                        unsigned char* __restrict bytes, std::size_t stride) {
  const unsigned char* codes = code_table<Encode>().data();
  auto code = [&](std::size_t k) {
    return codes[static_cast<std::uint16_t>(Source::value(pcm + k * Source::bytes))];
  };
  std::size_t k = 0;
  if (stride == 1) {
    // Four lookups, then their codes stored as one word.
    for (; k + 4 <= count; k += 4) {
      unsigned char four[4] = {code(k), code(k + 1), code(k + 2), code(k + 3)};
      std::memcpy(bytes + k, four, sizeof four);
    }
  }
  for (; k < count; ++k) bytes[k * stride] = code(k);
}

template <const int* DecodeTable, unsigned char (*Encode)(int)>
constexpr SampleCodecRow companded_row() {
  using Sample = CompandedSample<DecodeTable, Encode>;
  return {decode_samples<Sample>,
          encode_samples<Sample>,
          {nullptr, to_pcm16<Sse2, Sample>, to_host<Sse2, Sample, Pcm24Host>,
           to_host<Sse2, Sample, Pcm32Host>, to_host<Sse2, Sample, Float32Host>},
          nullptr,
          {companded_from_pcm<Sample, Encode, Pcm8Source>, companded_from_pcm<Sample, Encode, Pcm16Source>,
           from_host<Sample, Pcm24Host>, from_host<Sample, Pcm32Host>, from_host<Sample, Float32Host>},
          false};
}

constexpr SampleCodecRows all_rows() {
  SampleCodecRows rows = pcm_rows<Sse2>();
  rows.row[mus_mulaw] = companded_row<mulaw_decode_table, encode_mulaw>();
  rows.row[mus_alaw] = companded_row<alaw_decode_table, encode_alaw>();
  return rows;
}

constexpr SampleCodecRows sse2_rows = all_rows();
}  // namespace

namespace sample_codec_sse2 {
const SampleCodecRow* rows() { return sse2_rows.row; }
}  // namespace sample_codec_sse2
