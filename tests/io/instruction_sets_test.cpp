// The converters of each instruction set: every converter of every format
// (16-bit PCM, the internal sample and every wider host shape)
// gives the bytes of the baseline's and the straight paths those of the
// general path through the internal sample, for the values at the edges of
// each range (the clipping points, infinities, NaN, the largest integers) and
// for random ones, over counts around each vector's width, so that both the
// vector loops and the samples left to the scalar loop are held. And the
// choice: the widest set the processor runs, or the baseline when asked.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "io/data_format.h"
#include "io/sample_codec.h"

namespace {

TEST(InstructionSets, TheBaselineRunsEverywhereAndIsChosenWhenAskedFor) {
  ASSERT_GE(mus_sample_codec_variants(), 2);
  EXPECT_STREQ(mus_sample_codec_variant_name(0), "sse2");
  EXPECT_STREQ(mus_sample_codec_variant_name(1), "avx2");
  EXPECT_EQ(mus_sample_codec_variant_name(-1), nullptr);
  EXPECT_EQ(mus_sample_codec_variant_name(mus_sample_codec_variants()), nullptr);
  EXPECT_TRUE(mus_sample_codec_variant_runs(0));
  EXPECT_FALSE(mus_sample_codec_variant_runs(mus_sample_codec_variants()));
  EXPECT_FALSE(mus_use_sample_codec_variant(-1));

  int widest = 0;
  for (int variant = 0; variant < mus_sample_codec_variants(); ++variant)
    if (mus_sample_codec_variant_runs(variant)) widest = variant;
  EXPECT_EQ(mus_sample_codec_choice("baseline"), 0);
  EXPECT_EQ(mus_sample_codec_choice(nullptr), widest);
  EXPECT_EQ(mus_sample_codec_choice(""), widest);
  EXPECT_EQ(mus_sample_codec_choice("avx2"), widest);
}

bool little_endian(int format) {
  return format == mus_lint || format == mus_lintn || format == mus_lfloat || format == mus_ldouble ||
         format == mus_lshort || format == mus_ulshort || format == mus_l24int;
}

template <typename Word>
void put(std::vector<unsigned char>& bytes, Word word, bool little) {
  for (std::size_t b = 0; b < sizeof word; ++b) {
    std::size_t shift = 8 * (little ? b : sizeof word - 1 - b);
    bytes.push_back(static_cast<unsigned char>(word >> shift));
  }
}

// The stored samples that sit where the conversions clip, round or refuse.
std::vector<unsigned char> edge_samples(int format) {
  std::vector<unsigned char> bytes;
  bool little = little_endian(format);
  int width = mus_data_format_bytes_per_sample(format);
  const double full = 8388608.0;  // 2^23, the internal full scale
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           32767.0 / 32768,
                           -32768.0 / 32768,
                           1.0 - 1.0 / full,
                           (1 << 24) / full,
                           ((1 << 24) - 1) / full,
                           ((1 << 24) + 1) / full,
                           -(1 << 24) / full,
                           -((1 << 24) + 1) / full,
                           255.0 / full,
                           256.0 / full,
                           -255.0 / full,
                           -257.0 / full,
                           1e30,
                           -1e30,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           1 - 0x1p-31,  // the clipping points of 32-bit PCM
                           1 - 0x1p-32,
                           -1 - 0x1p-32,
                           -1 + 0x1p-31,
                           4096.0,
                           -4096.0};
  const std::int64_t integers[] = {0,         1,          -1,          255,      256,
                                   -256,      -257,       8388607,     8388608,  -8388608,
                                   -8388609,  INT32_MAX,  INT32_MIN,   0x7FFF00, 0x7FFFFF00,
                                   -0x800000, 0x12345678, -0x12345678, 65535,    -65536};
  if (format == mus_bfloat || format == mus_lfloat) {
    for (double v : values) put(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(v)), little);
  } else if (format == mus_bdouble || format == mus_ldouble) {
    for (double v : values) put(bytes, std::bit_cast<std::uint64_t>(v), little);
  } else if (width == 4) {
    for (std::int64_t v : integers) put(bytes, static_cast<std::uint32_t>(v), little);
  } else {
    for (std::int64_t v : integers) {
      for (int b = 0; b < width; ++b) {
        int shift = 8 * (little ? b : width - 1 - b);
        bytes.push_back(static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> shift));
      }
    }
  }
  return bytes;
}

std::vector<unsigned char> with_random_tail(std::vector<unsigned char> bytes, std::size_t total,
                                            unsigned seed) {
  std::mt19937 generator(seed);
  while (bytes.size() < total) bytes.push_back(static_cast<unsigned char>(generator()));
  return bytes;
}

struct Converters {
  mus_pcm16_decoder_t to_pcm16;
  mus_pcm16_in_place_t in_place;
  mus_pcm_encoder_t from_pcm16, from_pcm8;
  mus_sample_decoder_t decode;
  mus_sample_encoder_t encode;
  mus_pcm_decoder_t to_host[mus_pcm_shape_count];
  mus_pcm_encoder_t from_host[mus_pcm_shape_count];
};

Converters converters_of(int variant, int format) {
  EXPECT_TRUE(mus_use_sample_codec_variant(variant));
  Converters converters{mus_pcm16_decoder(format),
                        mus_pcm16_in_place(format),
                        mus_pcm_encoder(format, 16),
                        mus_pcm_encoder(format, 8),
                        mus_sample_decoder(format),
                        mus_sample_encoder(format),
                        {},
                        {}};
  for (int shape = 0; shape < mus_pcm_shape_count; ++shape) {
    converters.to_host[shape] = mus_pcm_decoder(format, static_cast<mus_pcm_shape>(shape));
    converters.from_host[shape] = mus_pcm_encoder_for(format, static_cast<mus_pcm_shape>(shape));
  }
  return converters;
}

TEST(InstructionSets, EveryConverterGivesTheBaselinesBytes) {
  const int previous = mus_sample_codec_variant();
  // Around the widths of the vector loops (8 and 16 samples), and a long run.
  const std::size_t counts[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 1013};
  for (int variant = 0; variant < mus_sample_codec_variants(); ++variant) {
    if (!mus_sample_codec_variant_runs(variant)) continue;
    for (int format = mus_first_data_format; format <= mus_last_convertible_format; ++format) {
      SCOPED_TRACE(std::string(mus_sample_codec_variant_name(variant)) + " " +
                   mus_data_format_short_name(format));
      const std::size_t width = static_cast<std::size_t>(mus_data_format_bytes_per_sample(format));
      Converters base = converters_of(0, format);
      Converters wide = converters_of(variant, format);
      ASSERT_NE(wide.to_pcm16, nullptr);
      for (std::size_t count : counts) {
        SCOPED_TRACE("count " + std::to_string(count));
        // File bytes to 16-bit PCM, to internal samples, and in place.
        auto stored = with_random_tail(edge_samples(format), count * width,
                                       static_cast<unsigned>(format * 1000 + count));
        std::vector<unsigned char> pcm_base(2 * count + 1, 0xEE), pcm_wide(2 * count + 1, 0xEE);
        base.to_pcm16(stored.data(), width, pcm_base.data(), count);
        wide.to_pcm16(stored.data(), width, pcm_wide.data(), count);
        EXPECT_EQ(pcm_wide, pcm_base);
        std::vector<mus_sample_t> samples_base(count + 1, 7), samples_wide(count + 1, 7);
        base.decode(stored.data(), width, samples_base.data(), static_cast<int>(count));
        wide.decode(stored.data(), width, samples_wide.data(), static_cast<int>(count));
        EXPECT_EQ(samples_wide, samples_base);
        std::vector<unsigned char> general(2 * count + 1, 0xEE);
        for (std::size_t k = 0; k < count; ++k) {
          std::int16_t value = mus_pcm16_from_internal(samples_base[k]);
          std::memcpy(&general[2 * k], &value, 2);
        }
        EXPECT_EQ(pcm_wide, general);
        if (base.in_place != nullptr) {
          std::vector<unsigned char> here_base(stored.begin(), stored.begin() + 2 * count),
              here_wide = here_base;
          base.in_place(here_base.data(), count);
          wide.in_place(here_wide.data(), count);
          EXPECT_EQ(here_wide, here_base);
        }

        // Host PCM (the extremes first) and internal samples to file bytes.
        std::vector<unsigned char> pcm = with_random_tail(
            {0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x80, 0xFE, 0x7F}, 2 * count,
            static_cast<unsigned>(format + count));
        for (auto [encode_base, encode_wide, pcm_bytes] :
             {std::tuple{base.from_pcm16, wide.from_pcm16, std::size_t{2}},
              std::tuple{base.from_pcm8, wide.from_pcm8, std::size_t{1}}}) {
          SCOPED_TRACE("pcm bytes " + std::to_string(pcm_bytes));
          std::vector<unsigned char> out_base(count * width + 1, 0xEE), out_wide(count * width + 1, 0xEE);
          encode_base(pcm.data(), count, out_base.data(), width);
          encode_wide(pcm.data(), count, out_wide.data(), width);
          EXPECT_EQ(out_wide, out_base);
          std::vector<mus_sample_t> host(count);
          for (std::size_t k = 0; k < count; ++k) {
            host[k] = pcm_bytes == 2 ? static_cast<std::int16_t>(pcm[2 * k] | pcm[2 * k + 1] << 8) * 256
                                     : (pcm[k] - 128) * 65536;
          }
          std::vector<unsigned char> out_general(count * width + 1, 0xEE);
          base.encode(host.data(), static_cast<int>(count), out_general.data(), width);
          EXPECT_EQ(out_wide, out_general);
        }
        // Every host shape, both ways, against the baseline.
        for (int shape = mus_pcm_s24; shape < mus_pcm_shape_count; ++shape) {
          SCOPED_TRACE("shape " + std::to_string(shape));
          auto host_bytes = static_cast<std::size_t>(mus_pcm_shape_bytes(static_cast<mus_pcm_shape>(shape)));
          std::vector<unsigned char> host_base(count * host_bytes + 1, 0xEE), host_wide = host_base;
          base.to_host[shape](stored.data(), width, host_base.data(), count);
          wide.to_host[shape](stored.data(), width, host_wide.data(), count);
          EXPECT_EQ(host_wide, host_base);
          // The edges of the stored range, read back, as host samples to write.
          auto host = with_random_tail(host_base, count * host_bytes, static_cast<unsigned>(shape + count));
          std::vector<unsigned char> out_base(count * width + 1, 0xEE), out_wide = out_base;
          base.from_host[shape](host.data(), count, out_base.data(), width);
          wide.from_host[shape](host.data(), count, out_wide.data(), width);
          EXPECT_EQ(out_wide, out_base);
        }
        std::vector<mus_sample_t> internal(count);
        for (std::size_t k = 0; k < count; ++k)
          internal[k] = static_cast<mus_sample_t>(stored[k % stored.size()] * 0x1010101u);
        std::vector<unsigned char> out_base(count * width + 1, 0xEE), out_wide(count * width + 1, 0xEE);
        base.encode(internal.data(), static_cast<int>(count), out_base.data(), width);
        wide.encode(internal.data(), static_cast<int>(count), out_wide.data(), width);
        EXPECT_EQ(out_wide, out_base);
      }
    }
  }
  mus_use_sample_codec_variant(previous);
}

// G.711's 16-bit PCM: every code byte, packed and at a wider stride, gives
// in every set (the baseline's too) the linear value of the general path
// through the internal sample, which the decoding table gives.
TEST(InstructionSets, EveryG711CodeGivesTheTablesValue) {
  const int previous = mus_sample_codec_variant();
  std::vector<unsigned char> codes(256 + 5);
  for (std::size_t k = 0; k < codes.size(); ++k) codes[k] = static_cast<unsigned char>(k * 7 + 3);
  for (int format : {mus_mulaw, mus_alaw}) {
    std::vector<mus_sample_t> samples(codes.size());
    converters_of(0, format).decode(codes.data(), 1, samples.data(), static_cast<int>(codes.size()));
    std::vector<unsigned char> general(2 * codes.size() + 1, 0xEE);
    for (std::size_t k = 0; k < codes.size(); ++k) {
      std::int16_t value = mus_pcm16_from_internal(samples[k]);
      std::memcpy(&general[2 * k], &value, 2);
    }
    for (std::size_t stride : {std::size_t{1}, std::size_t{3}}) {
      std::vector<unsigned char> stored(codes.size() * stride, 0xA5);
      for (std::size_t k = 0; k < codes.size(); ++k) stored[k * stride] = codes[k];
      for (int variant = 0; variant < mus_sample_codec_variants(); ++variant) {
        if (!mus_sample_codec_variant_runs(variant)) continue;
        SCOPED_TRACE(std::string(mus_sample_codec_variant_name(variant)) + " " +
                     mus_data_format_short_name(format) + " stride " + std::to_string(stride));
        std::vector<unsigned char> pcm(2 * codes.size() + 1, 0xEE);
        converters_of(variant, format).to_pcm16(stored.data(), stride, pcm.data(), codes.size());
        EXPECT_EQ(pcm, general);
      }
    }
  }
  mus_use_sample_codec_variant(previous);
}

}  // namespace
