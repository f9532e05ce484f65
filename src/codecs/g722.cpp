// The G.722 decoder at 64 kbit/s: two ADPCM sub-band decoders (a 6-bit
// lower band and a 2-bit higher band, each with a pole-zero predictor) and
// the receive quadrature mirror filter, in the recommendation's integer
// arithmetic.
#include "codecs/g722.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfplug::codecs {
namespace {

inline std::int32_t saturate16(std::int32_t value) { return std::clamp<std::int32_t>(value, -32768, 32767); }

// The inverse quantizers' outputs for a scale factor of 1 (Q15 x 8): the
// lower band's 6-bit codes (its output) and 4-bit codes (its predictor),
// the higher band's 2-bit codes.
constexpr std::array<std::int32_t, 64> lower6 = {
    -136,  -136,  -136,  -136,  -24808, -21904, -19008, -16704, -14984, -13512, -12280, -11192, -10232,
    -9360, -8576, -7856, -7192, -6576,  -6000,  -5456,  -4944,  -4464,  -4008,  -3576,  -3168,  -2776,
    -2400, -2032, -1688, -1360, -1040,  -728,   24808,  21904,  19008,  16704,  14984,  13512,  12280,
    11192, 10232, 9360,  8576,  7856,   7192,   6576,   6000,   5456,   4944,   4464,   4008,   3576,
    3168,  2776,  2400,  2032,  1688,   1360,   1040,   728,    432,    136,    -432,   -136};
constexpr std::array<std::int32_t, 16> lower4 = {0,     -20456, -12896, -8968, -6288, -4240, -2584, -1200,
                                                 20456, 12896,  8968,   6288,  4240,  2584,  1200,  0};
constexpr std::array<std::int32_t, 4> higher2 = {-7408, -1616, 7408, 1616};

// How each code moves the log scale factor.
constexpr std::array<std::int32_t, 16> lowerLogStep = {-60,  3042, 1198, 538, 334, 172, 58,  -30,
                                                       3042, 1198, 538,  334, 172, 58,  -30, -60};
constexpr std::array<std::int32_t, 4> higherLogStep = {798, -214, 798, -214};

// 2^(i/32) in Q11: the mantissa of the linear scale factor.
constexpr std::array<std::int32_t, 32> inverseLog = {
    2048, 2093, 2139, 2186, 2233, 2282, 2332, 2383, 2435, 2489, 2543, 2599, 2656, 2714, 2774, 2834,
    2896, 2960, 3025, 3091, 3158, 3228, 3298, 3371, 3444, 3520, 3597, 3676, 3756, 3838, 3922, 4008};

// The even taps of the 24-tap quadrature mirror filter; the odd taps are
// the same in reverse order. As the filter multiplies its window, oldest
// input first, in 16-bit lanes: the differences by the even taps from the
// last (the newest difference meets the first tap), the sums by them from
// the first; zero beyond the twelfth.
alignas(16) constexpr std::array<std::int16_t, 16> differenceTaps = {
    -11, 53, -156, 362, -805, 3876, 951, -210, 32, 12, -11, 3, 0, 0, 0, 0};
alignas(16) constexpr std::array<std::int16_t, 16> sumTaps = {3,   -11,  12, 32,  -210, 951, 3876, -805,
                                                              362, -156, 53, -11, 0,    0,   0,    0};

// One sub-band's ADPCM decoder state.
struct Band {
  std::int32_t logScale = 0;                              // NB, the log scale factor
  std::int32_t scale;                                     // DET, the linear scale factor (Q15 / 4)
  std::int32_t predicted = 0;                             // S, the predicted signal
  std::int32_t zeroPart = 0;                              // SZ, the zero section's share of it
  std::int32_t a1 = 0, a2 = 0;                            // pole coefficients
  std::array<std::int32_t, 6> b{};                        // zero coefficients
  std::array<std::int32_t, 6> history{};                  // the last six differences, doubled
  std::int32_t lastReconstructed = 0;                     // the last reconstruction, doubled and saturated
  bool lastNegative = false, beforeLastNegative = false;  // signs of the partial reconstructions

  explicit Band(std::int32_t initialScale) : scale(initialScale) {}

  // Adapts the predictor to the quantized difference `d` and predicts the
  // next value.
  void adapt(std::int32_t d) {
    bool negative = zeroPart + d < 0;
    bool signChanged = negative != lastNegative;

    std::int32_t poleStep = saturate16(4 * a1);
    poleStep = (signChanged ? poleStep : saturate16(-poleStep)) >> 7;
    a2 = std::clamp(poleStep + (negative == beforeLastNegative ? 128 : -128) + ((a2 * 127) >> 7), -12288,
                    12288);
    std::int32_t a1Limit = 15360 - a2;
    a1 = std::clamp(((a1 * 255) >> 8) + (signChanged ? -192 : 192), -a1Limit, a1Limit);
    beforeLastNegative = lastNegative;
    lastNegative = negative;

    // Each zero coefficient leaks and moves by 128 toward the agreement of
    // the new difference's sign with its own difference's (not at all for
    // a zero difference); then the differences move up one. Written out
    // for the six, which keeps them in registers.
    std::int32_t doubled = 2 * d;
    std::int32_t move = d == 0 ? 0 : 128;
    auto leak = [&](std::size_t i) {
      std::int32_t disagree = (doubled ^ history[i]) >> 31;  // 0 or -1
      b[i] = ((b[i] * 255) >> 8) + ((move ^ disagree) - disagree);
    };
    leak(0), leak(1), leak(2), leak(3), leak(4), leak(5);
    history[5] = history[4], history[4] = history[3], history[3] = history[2];
    history[2] = history[1], history[1] = history[0], history[0] = doubled;
    std::int32_t zeros = ((history[0] * b[0]) >> 15) + ((history[1] * b[1]) >> 15) +
                         ((history[2] * b[2]) >> 15) + ((history[3] * b[3]) >> 15) +
                         ((history[4] * b[4]) >> 15) + ((history[5] * b[5]) >> 15);
    zeroPart = zeros;

    std::int32_t reconstructed = saturate16(2 * (predicted + d));
    predicted = saturate16(zeros + ((a1 * reconstructed) >> 15) + ((a2 * lastReconstructed) >> 15));
    lastReconstructed = reconstructed;
  }

  void adapt_scale(std::int32_t logStep, std::int32_t logLimit, int shiftBase) {
    logScale = std::clamp(((logScale * 127) >> 7) + logStep, 0, logLimit);
    std::int32_t mantissa = inverseLog[static_cast<std::size_t>((logScale >> 6) & 31)];
    int shift = (logScale >> 11) - shiftBase;
    scale = shift < 0 ? mantissa >> -shift : mantissa << shift;
  }
};

struct ChannelState {
  Band lower{8};
  Band higher{2};
  // The filter's inputs (difference and sum of the bands, each within 16
  // bits as both bands are within 15), each written twice, 12 apart, so
  // that the last 12 are always contiguous.
  std::array<std::int16_t, 24> differences{};
  std::array<std::int16_t, 24> sums{};
  std::size_t position = 0;
};

inline void decode_byte(ChannelState& c, std::uint32_t code, std::int32_t* out, std::size_t stride) {
  std::size_t lowCode = code & 0x3F;
  std::size_t lowCode4 = lowCode >> 2;
  std::size_t highCode = code >> 6;

  Band& lower = c.lower;
  std::int32_t detLow = lower.scale * 4;
  std::int32_t rl = std::clamp(((detLow * lower6[lowCode]) >> 15) + lower.predicted, -16384, 16383);
  lower.adapt((detLow * lower4[lowCode4]) >> 15);
  lower.adapt_scale(lowerLogStep[lowCode4], 18432, 8);

  Band& higher = c.higher;
  std::int32_t dh = (higher.scale * 4 * higher2[highCode]) >> 15;
  std::int32_t rh = std::clamp(dh + higher.predicted, -16384, 16383);
  higher.adapt(dh);
  higher.adapt_scale(higherLogStep[highCode], 22528, 10);

  std::size_t p = c.position;
  c.differences[p] = c.differences[p + 12] = static_cast<std::int16_t>(rl - rh);
  c.sums[p] = c.sums[p + 12] = static_cast<std::int16_t>(rl + rh);
  // The window runs from the oldest input (p + 1) to the newest (p + 12).
  // Each product is within 28 bits and the taps' magnitudes add up to 6482,
  // so the 32-bit sums are exact.
  const auto* differences = reinterpret_cast<const __m128i*>(c.differences.data() + p + 1);
  const auto* sums = reinterpret_cast<const __m128i*>(c.sums.data() + p + 1);
  const auto* dTaps = reinterpret_cast<const __m128i*>(differenceTaps.data());
  const auto* sTaps = reinterpret_cast<const __m128i*>(sumTaps.data());
  __m128i d = _mm_add_epi32(_mm_madd_epi16(_mm_loadu_si128(differences), _mm_load_si128(dTaps)),
                            _mm_madd_epi16(_mm_loadl_epi64(differences + 1), _mm_load_si128(dTaps + 1)));
  __m128i s = _mm_add_epi32(_mm_madd_epi16(_mm_loadu_si128(sums), _mm_load_si128(sTaps)),
                            _mm_madd_epi16(_mm_loadl_epi64(sums + 1), _mm_load_si128(sTaps + 1)));
  // Lanes d0+d2, s0+s2, d1+d3, s1+s3; then the two halves added.
  __m128i pairs = _mm_add_epi32(_mm_unpacklo_epi32(d, s), _mm_unpackhi_epi32(d, s));
  __m128i totals = _mm_add_epi32(pairs, _mm_unpackhi_epi64(pairs, pairs));
  std::int32_t first = _mm_cvtsi128_si32(totals);
  std::int32_t second = _mm_cvtsi128_si32(_mm_shuffle_epi32(totals, 1));
  c.position = p == 11 ? 0 : p + 1;
  out[0] = saturate16(first >> 11);
  out[stride] = saturate16(second >> 11);
}

class G722Decoder final : public Decoder {
 public:
  explicit G722Decoder(int channels) : channels_(static_cast<std::size_t>(channels)), states_(channels_) {}

  PacketShape shape() const override {
    return {2, static_cast<std::uint32_t>(channels_), SeekPolicy::forward, 16};
  }

  void reset() override { std::fill(states_.begin(), states_.end(), ChannelState{}); }

  void decode(std::span<const std::uint8_t> packet, std::span<std::int32_t> samples) override {
    std::size_t packets = std::min(packet.size() / channels_, samples.size() / (2 * channels_));
    if (packets == 0) {
      std::fill(samples.begin(), samples.end(), 0);
      return;
    }
    const std::uint8_t* in = packet.data();
    std::int32_t* out = samples.data();
    for (std::size_t p = 0; p < packets; ++p) {
      for (std::size_t c = 0; c < channels_; ++c) decode_byte(states_[c], in[c], out + c, channels_);
      in += channels_;
      out += 2 * channels_;
    }
  }

  std::unique_ptr<Decoder> clone() const override { return std::make_unique<G722Decoder>(*this); }

 private:
  std::size_t channels_;
  std::vector<ChannelState> states_;
};

}  // namespace

std::unique_ptr<Decoder> make_g722_decoder(int channels) {
  if (channels < 1 || channels > 65535) return nullptr;
  return std::make_unique<G722Decoder>(channels);
}

}  // namespace sfplug::codecs
