// One template per shape of stored sample: integers over width, byte order,
// signedness and scale; IEEE floating point over type and byte order; G.711
// over its table and encoder. The table at the end binds each data format
// code to its instances, so the per-sample loops never look at the code.
#include "io/sample_codec.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "io/io.h"

namespace {
using std::int32_t;
using std::uint32_t;

// ---- Integers ------------------------------------------------------------------
// `ScaleShift` is how far the stored value is shifted left to become the
// internal sample: 8 for 16-bit, 16 for 8-bit, 0 for 24-bit and the 32-bit
// words that hold the internal sample as it is, -8 for the normalized 32-bit
// words (full scale 2^31). Writing shifts the other way.
template <int Bytes, bool BigEndian, bool Unsigned, int ScaleShift>
struct IntegerSample {
  static constexpr int bits = Bytes * 8;
  static_assert(!Unsigned || bits <= 16);

  static uint32_t load(const unsigned char* p) {
    uint32_t value = 0;
    for (int i = 0; i < Bytes; ++i) value = (value << 8) | p[BigEndian ? i : Bytes - 1 - i];
    return value;
  }
  static void store(unsigned char* p, uint32_t value) {
    for (int i = 0; i < Bytes; ++i) p[BigEndian ? Bytes - 1 - i : i] = static_cast<unsigned char>(value >> (8 * i));
  }

  static mus_sample_t decode(const unsigned char* p) {
    uint32_t raw = load(p);
    int32_t value;
    if constexpr (Unsigned) {
      value = static_cast<int32_t>(raw) - (int32_t{1} << (bits - 1));
    } else if constexpr (bits == 32) {
      value = static_cast<int32_t>(raw);
    } else {
      // Sign extension: move the sign bit to bit 31, shift back arithmetically.
      value = static_cast<int32_t>(raw << (32 - bits)) >> (32 - bits);
    }
    if constexpr (ScaleShift > 0) return value * (int32_t{1} << ScaleShift);
    if constexpr (ScaleShift < 0) return value >> -ScaleShift;
    return value;
  }

  // No clipping: what does not fit the stored width is lost from the top.
  static void encode(mus_sample_t sample, unsigned char* p) {
    uint32_t value;
    if constexpr (ScaleShift > 0) value = static_cast<uint32_t>(sample >> ScaleShift);
    else value = static_cast<uint32_t>(sample) << -ScaleShift;
    if constexpr (Unsigned) value += uint32_t{1} << (bits - 1);
    store(p, value);
  }
};

// ---- IEEE floating point ----------------------------------------------------
// Full scale 1.0. Reading truncates toward zero and saturates to the 32-bit
// range, so a wild value (or an infinity) pins at the extreme instead of
// wrapping round to the opposite sign; NaN reads as silence.
template <typename Float, bool BigEndian>
struct FloatSample {
  using Bits = std::conditional_t<sizeof(Float) == 4, uint32_t, std::uint64_t>;

  static mus_sample_t decode(const unsigned char* p) {
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(Float); ++i) bits = (bits << 8) | p[BigEndian ? i : sizeof(Float) - 1 - i];
    Float value;
    std::memcpy(&value, &bits, sizeof value);
    double scaled = static_cast<double>(value) * mus_internal_full_scale;
    if (scaled >= 2147483647.0) return INT32_MAX;
    if (scaled <= -2147483648.0) return INT32_MIN;
    if (scaled != scaled) return 0;
    return static_cast<mus_sample_t>(scaled);
  }

  static void encode(mus_sample_t sample, unsigned char* p) {
    Float value = static_cast<Float>(static_cast<double>(sample) * (1.0 / mus_internal_full_scale));
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (std::size_t i = 0; i < sizeof(Float); ++i) {
      p[BigEndian ? sizeof(Float) - 1 - i : i] = static_cast<unsigned char>(bits >> (8 * i));
    }
  }
};

// ---- G.711 ----------------------------------------------------------------------
// One code byte per sample, a 16-bit linear value on the other side.
template <const int* DecodeTable, unsigned char (*Encode)(int)>
struct CompandedSample {
  static mus_sample_t decode(const unsigned char* p) { return DecodeTable[*p] * 256; }
  static void encode(mus_sample_t sample, unsigned char* p) { *p = Encode(sample >> 8); }
};

// ---- Loops over a chunk ------------------------------------------------------
template <typename Sample>
void decode_samples(const unsigned char* bytes, std::size_t stride_bytes, mus_sample_t* samples, int count) {
  for (int k = 0; k < count; ++k) samples[k] = Sample::decode(bytes + static_cast<std::size_t>(k) * stride_bytes);
}

template <typename Sample>
void encode_samples(const mus_sample_t* samples, int count, unsigned char* bytes, std::size_t stride_bytes) {
  for (int k = 0; k < count; ++k) Sample::encode(samples[k], bytes + static_cast<std::size_t>(k) * stride_bytes);
}

struct Codec {
  mus_sample_decoder_t decode;
  mus_sample_encoder_t encode;
};

template <typename Sample>
constexpr Codec codec_of() {
  return {decode_samples<Sample>, encode_samples<Sample>};
}

constexpr bool big = true;
constexpr bool little = false;
constexpr bool is_unsigned = true;
constexpr bool is_signed = false;

// Indexed by data format code, 0 to 19; 0 and 19 have no conversion.
constexpr Codec codecs[] = {
    /* mus_unknown */ {nullptr, nullptr},
    /* mus_bshort  */ codec_of<IntegerSample<2, big, is_signed, 8>>(),
    /* mus_mulaw   */ codec_of<CompandedSample<mulaw_decode_table, encode_mulaw>>(),
    /* mus_byte    */ codec_of<IntegerSample<1, big, is_signed, 16>>(),
    /* mus_bfloat  */ codec_of<FloatSample<float, big>>(),
    /* mus_bint    */ codec_of<IntegerSample<4, big, is_signed, 0>>(),
    /* mus_alaw    */ codec_of<CompandedSample<alaw_decode_table, encode_alaw>>(),
    /* mus_ubyte   */ codec_of<IntegerSample<1, big, is_unsigned, 16>>(),
    /* mus_b24int  */ codec_of<IntegerSample<3, big, is_signed, 0>>(),
    /* mus_bdouble */ codec_of<FloatSample<double, big>>(),
    /* mus_lshort  */ codec_of<IntegerSample<2, little, is_signed, 8>>(),
    /* mus_lint    */ codec_of<IntegerSample<4, little, is_signed, 0>>(),
    /* mus_lfloat  */ codec_of<FloatSample<float, little>>(),
    /* mus_ldouble */ codec_of<FloatSample<double, little>>(),
    /* mus_ubshort */ codec_of<IntegerSample<2, big, is_unsigned, 8>>(),
    /* mus_ulshort */ codec_of<IntegerSample<2, little, is_unsigned, 8>>(),
    /* mus_l24int  */ codec_of<IntegerSample<3, little, is_signed, 0>>(),
    /* mus_bintn   */ codec_of<IntegerSample<4, big, is_signed, -8>>(),
    /* mus_lintn   */ codec_of<IntegerSample<4, little, is_signed, -8>>(),
    /* mus_l12int  */ {nullptr, nullptr},
};
static_assert(sizeof codecs / sizeof codecs[0] == mus_last_data_format + 1);

const Codec* codec_for(int data_format) {
  if (data_format < 0 || data_format > mus_last_data_format) return nullptr;
  return &codecs[data_format];
}
}  // namespace

mus_sample_decoder_t mus_sample_decoder(int data_format) {
  const Codec* codec = codec_for(data_format);
  return codec != nullptr ? codec->decode : nullptr;
}

mus_sample_encoder_t mus_sample_encoder(int data_format) {
  const Codec* codec = codec_for(data_format);
  return codec != nullptr ? codec->encode : nullptr;
}
