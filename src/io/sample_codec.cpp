// The converter table in use: the rows of one instruction set, chosen once
// from what the processor runs (the widest the module has rows for), or the
// baseline's where SFPLUG_SIMD=baseline asks for it. A format the chosen set
// has no row of its own for takes the baseline's. The shapes'
// templates are here only for the decoded samples of compressed sound, which
// have no row.
#include "io/sample_codec.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "io/sample_shapes.h"

namespace {
bool always() { return true; }

bool has_avx2() {
  // Also usable before the C runtime has run its own constructors.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

struct Variant {
  const char* name;
  const SampleCodecRow* (*rows)();
  bool (*runs)();
};

constexpr Variant variants[] = {
    {"sse2", sample_codec_sse2::rows, always},
    {"avx2", sample_codec_avx2::rows, has_avx2},
};
constexpr int variant_count = sizeof variants / sizeof variants[0];

// Null until the first lookup chooses; a test may change it between lookups.
std::atomic<const SampleCodecRow*> active_rows{nullptr};
std::atomic<int> active_variant{0};

void use(int variant) {
  active_variant.store(variant, std::memory_order_relaxed);
  active_rows.store(variants[variant].rows(), std::memory_order_release);
}

const SampleCodecRow* codec_for(int data_format) {
  // The compressed formats after mus_l12int go through their decoders instead.
  if (data_format < 0 || data_format >= static_cast<int>(sample_codec_row_count)) return nullptr;
  const SampleCodecRow* rows = active_rows.load(std::memory_order_acquire);
  if (rows == nullptr) {
    // Two threads that choose at once choose the same.
    use(mus_sample_codec_choice(std::getenv("SFPLUG_SIMD")));
    rows = active_rows.load(std::memory_order_acquire);
  }
  const SampleCodecRow* row = &rows[data_format];
  return row->decode != nullptr ? row : &sample_codec_sse2::rows()[data_format];
}
}  // namespace

int mus_sample_codec_variants() { return variant_count; }

const char* mus_sample_codec_variant_name(int variant) {
  return variant >= 0 && variant < variant_count ? variants[variant].name : nullptr;
}

bool mus_sample_codec_variant_runs(int variant) {
  return variant >= 0 && variant < variant_count && variants[variant].runs();
}

int mus_sample_codec_choice(const char* setting) {
  if (setting != nullptr && std::strcmp(setting, "baseline") == 0) return 0;
  int widest = 0;
  for (int variant = 1; variant < variant_count; ++variant)
    if (variants[variant].runs()) widest = variant;
  return widest;
}

int mus_sample_codec_variant() {
  codec_for(mus_bshort);  // chooses, the first time
  return active_variant.load(std::memory_order_relaxed);
}

bool mus_use_sample_codec_variant(int variant) {
  if (!mus_sample_codec_variant_runs(variant)) return false;
  use(variant);
  return true;
}

mus_sample_decoder_t mus_sample_decoder(int data_format) {
  const SampleCodecRow* codec = codec_for(data_format);
  return codec != nullptr ? codec->decode : nullptr;
}

mus_sample_encoder_t mus_sample_encoder(int data_format) {
  const SampleCodecRow* codec = codec_for(data_format);
  return codec != nullptr ? codec->encode : nullptr;
}

mus_pcm_decoder_t mus_pcm_decoder(int data_format, mus_pcm_shape shape) {
  const SampleCodecRow* codec = codec_for(data_format);
  if (codec == nullptr || !mus_pcm_shape_is_valid(shape)) return nullptr;
  return codec->to_pcm[static_cast<std::size_t>(shape)];
}

mus_pcm_encoder_t mus_pcm_encoder_for(int data_format, mus_pcm_shape shape) {
  const SampleCodecRow* codec = codec_for(data_format);
  if (codec == nullptr || !mus_pcm_shape_is_valid(shape)) return nullptr;
  return codec->from_pcm[static_cast<std::size_t>(shape)];
}

mus_pcm16_decoder_t mus_pcm16_decoder(int data_format) { return mus_pcm_decoder(data_format, mus_pcm_s16); }

mus_pcm16_in_place_t mus_pcm16_in_place(int data_format) {
  const SampleCodecRow* codec = codec_for(data_format);
  return codec != nullptr ? codec->to_pcm16_in_place : nullptr;
}

mus_pcm_encoder_t mus_pcm_encoder(int data_format, int pcm_bits) {
  return mus_pcm_encoder_for(data_format, pcm_bits == 16 ? mus_pcm_s16 : mus_pcm_u8);
}

bool mus_pcm16_as_stored(int data_format) {
  const SampleCodecRow* codec = codec_for(data_format);
  return codec != nullptr && codec->pcm16_as_stored;
}

// ---- Decoded samples to host PCM ---------------------------------------------------
namespace {
// A decoded value of `bits` significant bits, held to them, at the width of
// the host shape: moved up or down (a floor) for integers, scaled to full
// scale 1.0 for floats.
template <mus_pcm_shape Shape>
void decoded_to_host(const int32_t* samples, std::size_t count, int bits, unsigned char* pcm) {
  const int32_t high = static_cast<int32_t>((std::int64_t{1} << (bits - 1)) - 1);
  const int32_t low = -high - 1;
  constexpr int width = Shape == mus_pcm_s16 ? 16 : Shape == mus_pcm_s24 ? 24 : 32;
  const float unit = 1.0f / static_cast<float>(std::int64_t{1} << (bits - 1));
  for (std::size_t k = 0; k < count; ++k) {
    int32_t value = samples[k] < low ? low : samples[k] > high ? high : samples[k];
    if constexpr (Shape == mus_pcm_f32) {
      store_word<4, false>(pcm + 4 * k, float_bits(static_cast<float>(value) * unit));
    } else {
      int32_t out = bits >= width ? value >> (bits - width)
                                  : static_cast<int32_t>(static_cast<uint32_t>(value) << (width - bits));
      if constexpr (Shape == mus_pcm_s16) {
        auto word = static_cast<std::int16_t>(out);
        std::memcpy(pcm + 2 * k, &word, sizeof word);
      } else {
        store_word<width / 8, false>(pcm + (width / 8) * k, static_cast<uint32_t>(out));
      }
    }
  }
}
}  // namespace

bool mus_pcm_from_decoded(const std::int32_t* samples, std::size_t count, int significant_bits,
                          mus_pcm_shape shape, unsigned char* pcm) {
  if (significant_bits < 2 || significant_bits > 32) return false;
  switch (shape) {
    case mus_pcm_s16:
      decoded_to_host<mus_pcm_s16>(samples, count, significant_bits, pcm);
      return true;
    case mus_pcm_s24:
      decoded_to_host<mus_pcm_s24>(samples, count, significant_bits, pcm);
      return true;
    case mus_pcm_s32:
      decoded_to_host<mus_pcm_s32>(samples, count, significant_bits, pcm);
      return true;
    case mus_pcm_f32:
      decoded_to_host<mus_pcm_f32>(samples, count, significant_bits, pcm);
      return true;
    case mus_pcm_u8:
      break;
  }
  return false;
}
