// The straight paths between file bytes and the wider host samples (24- and
// 32-bit PCM, 32-bit float), held against the stored values themselves: for
// every data format, each stored sample is decoded here on its own terms
// (its width, order, signedness and full scale) and the host sample it must
// give is worked out from that value alone, never from the internal sample.
// Random bytes of every pattern, the extremes, float infinities, NaN and
// 32-bit words beyond the internal range are all among them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "io/io.h"
#include "io/sample_codec.h"
#include "io_fixture.h"
#include "support/bytes.h"

namespace {

using iotest::SoundFile;

using fixture::random_bytes;

bool big_endian(int format) {
  switch (format) {
    case mus_bshort:
    case mus_bfloat:
    case mus_bint:
    case mus_b24int:
    case mus_bdouble:
    case mus_ubshort:
    case mus_bintn:
      return true;
    default:
      return false;
  }
}

bool is_float(int format) { return format == mus_bfloat || format == mus_lfloat; }
bool is_double(int format) { return format == mus_bdouble || format == mus_ldouble; }

std::uint64_t word_at(int format, const std::uint8_t* p) {
  int width = mus_data_format_bytes_per_sample(format);
  std::uint64_t word = 0;
  for (int i = 0; i < width; ++i)
    word = big_endian(format) ? word << 8 | p[i] : word | std::uint64_t{p[i]} << (8 * i);
  return word;
}

// A stored integer sample: its value and its full scale.
struct Stored {
  std::int64_t value;
  std::int64_t full_scale;
};

Stored integer_at(int format, const std::uint8_t* p) {
  std::uint64_t word = word_at(format, p);
  int bits = 8 * mus_data_format_bytes_per_sample(format);
  switch (format) {
    case mus_mulaw:
      return {mulaw_decode_table[*p], 32768};
    case mus_alaw:
      return {alaw_decode_table[*p], 32768};
    case mus_ubyte:
    case mus_ubshort:
    case mus_ulshort:
      return {static_cast<std::int64_t>(word) - (std::int64_t{1} << (bits - 1)),
              std::int64_t{1} << (bits - 1)};
    default: {
      std::int64_t value = static_cast<std::int64_t>(word << (64 - bits)) >> (64 - bits);
      // 32-bit words hold the internal sample as it is (bint, lint) or use
      // their whole range (bintn, lintn).
      std::int64_t scale =
          format == mus_bint || format == mus_lint ? std::int64_t{1} << 23 : std::int64_t{1} << (bits - 1);
      return {value, scale};
    }
  }
}

double floating_at(int format, const std::uint8_t* p) {
  std::uint64_t word = word_at(format, p);
  if (is_float(format)) {
    auto bits = static_cast<std::uint32_t>(word);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  double value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::int64_t held(std::int64_t value, std::int64_t low, std::int64_t high) {
  return value < low ? low : value > high ? high : value;
}

// A double scaled by 2^shift, truncated and held to [low, high]; NaN is 0.
std::int64_t truncated(double value, int shift, std::int64_t low, std::int64_t high) {
  if (std::isnan(value)) return 0;
  long double scaled = std::ldexp(static_cast<long double>(value), shift);
  if (scaled <= low) return low;
  if (scaled >= high) return high;
  return static_cast<std::int64_t>(scaled);
}

constexpr std::int64_t s24_low = -(std::int64_t{1} << 23), s24_high = (std::int64_t{1} << 23) - 1;
constexpr std::int64_t s32_low = INT32_MIN, s32_high = INT32_MAX;

// The host sample (as its little-endian bytes' value) that stored sample `p`
// must give in `shape`.
std::uint32_t expected_host(int format, mus_pcm_shape shape, const std::uint8_t* p) {
  if (is_float(format) || is_double(format)) {
    double value = floating_at(format, p);
    switch (shape) {
      case mus_pcm_s24:
        return static_cast<std::uint32_t>(truncated(value, 23, s24_low, s24_high)) & 0xFFFFFFu;
      case mus_pcm_s32:
        return static_cast<std::uint32_t>(truncated(value, 31, s32_low, s32_high));
      default: {
        if (is_float(format)) return static_cast<std::uint32_t>(word_at(format, p));  // bit for bit
        // Nearest, and an infinity from half a unit above the largest float.
        float rounded = std::fabs(value) >= 3.4028235677973366e38
                            ? (value > 0 ? 1 : -1) * std::numeric_limits<float>::infinity()
                            : static_cast<float>(value);
        std::uint32_t bits;
        std::memcpy(&bits, &rounded, sizeof bits);
        return bits;
      }
    }
  }
  Stored stored = integer_at(format, p);
  // value / full_scale at the shape's full scale: exact integers, a floor
  // where the shape is narrower.
  auto at_scale = [&](int bits) {
    std::int64_t target = std::int64_t{1} << (bits - 1);
    return stored.full_scale <= target ? stored.value * (target / stored.full_scale)
                                       : floor_div(stored.value, stored.full_scale / target);
  };
  switch (shape) {
    case mus_pcm_s24:
      return static_cast<std::uint32_t>(held(at_scale(24), s24_low, s24_high)) & 0xFFFFFFu;
    case mus_pcm_s32:
      return static_cast<std::uint32_t>(held(at_scale(32), s32_low, s32_high));
    default: {
      float value =
          static_cast<float>(static_cast<double>(stored.value) / static_cast<double>(stored.full_scale));
      std::uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      return bits;
    }
  }
}

// Stored samples worth meeting besides random bytes, written over the start
// of the data: the extremes, and for floats infinities, NaN and values
// beyond full scale.
void plant_extremes(int format, std::vector<std::uint8_t>& bytes, int stride) {
  int width = mus_data_format_bytes_per_sample(format);
  std::vector<std::vector<std::uint8_t>> samples;
  auto ordered = [&](std::uint64_t word) {
    std::vector<std::uint8_t> sample(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
      int shift = big_endian(format) ? 8 * (width - 1 - i) : 8 * i;
      sample[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> shift);
    }
    samples.push_back(sample);
  };
  if (is_float(format)) {
    for (float value : {1.0f, -1.0f, 1.5f, -3.0f, 0.99999994f, 1e-40f, std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
      std::uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      ordered(bits);
    }
    ordered(0x7FA00001u);  // a signalling NaN: its bits must pass unchanged
  } else if (is_double(format)) {
    // Besides, the clipping points of 24- and 32-bit PCM from either side,
    // infinities, signed zero and NaN, and the smallest denormals.
    const double inf = std::numeric_limits<double>::infinity(),
                 tiny = std::numeric_limits<double>::denorm_min();
    for (double value : {1.0,         -1.0,         2.5,          1e300,       -1e300,       3.4028235e38,
                         1.0 / 3.0,   std::nan(""), inf,          -inf,        -0.0,         -std::nan(""),
                         tiny,        -tiny,        1 - 0x1p-31,  1 - 0x1p-32, -1 - 0x1p-32, -1 + 0x1p-31,
                         1 - 0x1p-23, 1 - 0x1p-24,  -1 - 0x1p-24, -1 + 0x1p-23}) {
      std::uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      ordered(bits);
    }
  } else if (width >= 2) {
    std::uint64_t top = std::uint64_t{1} << (8 * width - 1);
    for (std::uint64_t word : {top - 1, top, std::uint64_t{0}, top + 1, top - 2}) ordered(word);
    if (width == 4) {
      // Around the internal range: 2^23 - 1 and 2^23, -2^23 and -2^23 - 1.
      for (std::uint64_t word : {0x007FFFFFull, 0x00800000ull, 0xFF800000ull, 0xFF7FFFFFull}) ordered(word);
    }
  }
  for (std::size_t i = 0; i < samples.size() && (i + 1) * static_cast<std::size_t>(stride) <= bytes.size();
       ++i)
    std::memcpy(bytes.data() + i * static_cast<std::size_t>(stride), samples[i].data(), samples[i].size());
}

std::uint32_t host_value(mus_pcm_shape shape, const unsigned char* p) {
  int bytes = mus_pcm_shape_bytes(shape);
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint32_t{p[i]} << (8 * i);
  return value;
}

const mus_pcm_shape wide_shapes[] = {mus_pcm_s24, mus_pcm_s32, mus_pcm_f32};

TEST(HostShapes, ReadingGivesTheStoredValueAtTheShapesScale) {
  fixture::TempDir dir;
  for (int format = mus_first_data_format; format <= mus_last_convertible_format; ++format) {
    int width = mus_data_format_bytes_per_sample(format);
    for (int stride : {width, width + 1}) {
      for (int chans : {1, 2, 3}) {
        int frame_bytes = stride * chans;
        int frames = mus_io_buffer_bytes / frame_bytes + 29;  // a chunk and part of the next
        auto bytes = random_bytes(static_cast<std::size_t>(frames) * frame_bytes,
                                  static_cast<unsigned>(format * 7 + stride + chans));
        plant_extremes(format, bytes, stride);
        std::string path = dir.write("data.raw", bytes);
        for (mus_pcm_shape shape : wide_shapes) {
          SCOPED_TRACE(std::string(mus_data_format_short_name(format)) + " stride " + std::to_string(stride) +
                       " chans " + std::to_string(chans) + " shape " + std::to_string(shape));
          int fd = mus_file_open_read(path.c_str());
          ASSERT_GE(fd, 0);
          mus_file_register(fd, path.c_str(), format, stride, 0, chans, 10);
          int host_bytes = mus_pcm_shape_bytes(shape);
          std::vector<unsigned char> scratch(mus_io_buffer_bytes, 0xEE);
          std::vector<unsigned char> pcm(static_cast<std::size_t>(frames) * chans * host_bytes, 0xEE);
          int done = 0;
          for (int block : {1001, frames}) {
            int got = mus_file_read_pcm(fd, shape, chans, std::min(block, frames - done),
                                        pcm.data() + static_cast<std::size_t>(done) * chans * host_bytes,
                                        scratch.data());
            ASSERT_GE(got, 0);
            done += got;
          }
          mus_file_close(fd);
          ASSERT_EQ(done, frames);
          int mismatches = 0;
          for (std::size_t k = 0; k < static_cast<std::size_t>(frames) * chans && mismatches < 5; ++k) {
            std::uint32_t want =
                expected_host(format, shape, bytes.data() + k * static_cast<std::size_t>(stride));
            std::uint32_t got = host_value(shape, pcm.data() + k * static_cast<std::size_t>(host_bytes));
            if (want != got) {
              ++mismatches;
              ADD_FAILURE() << "sample " << k << ": want 0x" << std::hex << want << ", got 0x" << got;
            }
          }
        }
      }
    }
  }
}

// The stored sample that host sample `host` (of `shape`) must become, as the
// word of the format's width.
std::uint64_t expected_stored(int format, mus_pcm_shape shape, std::uint32_t host) {
  // The host sample as a value and a full scale, and as a double.
  std::int64_t value;
  std::int64_t full_scale;
  double real;
  if (shape == mus_pcm_f32) {
    float x;
    std::memcpy(&x, &host, sizeof x);
    if (is_float(format)) return host;
    if (is_double(format)) {
      double widened = x;
      std::uint64_t bits;
      std::memcpy(&bits, &widened, sizeof bits);
      return bits;
    }
    // Integers: the 24-bit internal sample, or 32 bits for the normalized words.
    if (format == mus_bintn || format == mus_lintn)
      return static_cast<std::uint32_t>(truncated(x, 31, s32_low, s32_high));
    value = truncated(x, 23, s24_low, s24_high);
    full_scale = std::int64_t{1} << 23;
  } else if (shape == mus_pcm_s24) {
    value = static_cast<std::int32_t>(host << 8) >> 8;
    full_scale = std::int64_t{1} << 23;
  } else {
    value = static_cast<std::int32_t>(host);
    full_scale = std::int64_t{1} << 31;
    // Everything but the normalized words and floats gets the top 24 bits.
    if (format != mus_bintn && format != mus_lintn && !is_float(format) && !is_double(format)) {
      value = floor_div(value, 256);
      full_scale = std::int64_t{1} << 23;
    }
  }
  real = static_cast<double>(value) / static_cast<double>(full_scale);
  if (is_float(format)) {
    float rounded = static_cast<float>(real);
    std::uint32_t bits;
    std::memcpy(&bits, &rounded, sizeof bits);
    return bits;
  }
  if (is_double(format)) {
    std::uint64_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    return bits;
  }
  if (format == mus_mulaw) return encode_mulaw(static_cast<int>(floor_div(value * 32768, full_scale)));
  if (format == mus_alaw) return encode_alaw(static_cast<int>(floor_div(value * 32768, full_scale)));
  int bits = 8 * mus_data_format_bytes_per_sample(format);
  std::int64_t target =
      format == mus_bint || format == mus_lint ? std::int64_t{1} << 23 : std::int64_t{1} << (bits - 1);
  std::int64_t stored =
      target >= full_scale ? value * (target / full_scale) : floor_div(value, full_scale / target);
  if (format == mus_ubyte || format == mus_ubshort || format == mus_ulshort) stored += target;
  return static_cast<std::uint64_t>(stored) & (bits == 64 ? ~0ull : (std::uint64_t{1} << bits) - 1);
}

TEST(HostShapes, WritingStoresTheHostValueAtTheFormatsScale) {
  fixture::TempDir dir;
  for (mus_pcm_shape shape : wide_shapes) {
    int host_bytes = mus_pcm_shape_bytes(shape);
    for (int format = mus_first_data_format; format <= mus_last_convertible_format; ++format) {
      for (int chans : {1, 2}) {
        SCOPED_TRACE(std::string(mus_data_format_short_name(format)) + " chans " + std::to_string(chans) +
                     " shape " + std::to_string(shape));
        int width = mus_data_format_bytes_per_sample(format);
        int frames = mus_io_buffer_bytes / (width * chans) + 13;
        auto pcm = random_bytes(static_cast<std::size_t>(frames) * chans * host_bytes,
                                static_cast<unsigned>(format * 31 + shape + chans));
        if (shape == mus_pcm_f32) {
          // Most random words are tiny or huge: a share of values near full scale.
          std::mt19937 generator(static_cast<unsigned>(format));
          std::uniform_real_distribution<float> near(-1.25f, 1.25f);
          for (std::size_t k = 0; k < pcm.size() / 4; k += 2) {
            float x = near(generator);
            std::memcpy(pcm.data() + 4 * k, &x, sizeof x);
          }
        }
        fixture::Bytes none;
        SoundFile file(dir, none, format, chans, 0, "out.raw", /*forWrite=*/true);
        ASSERT_GE(file.fd(), 0);
        std::vector<unsigned char> scratch(mus_io_buffer_bytes, 0xEE);
        ASSERT_EQ(mus_file_write_host_pcm(file.fd(), shape, pcm.data(), chans, frames, scratch.data()), 0);
        auto stored = fixture::read_file(file.path());
        ASSERT_EQ(stored.size(), static_cast<std::size_t>(frames) * chans * width);
        int mismatches = 0;
        for (std::size_t k = 0; k < static_cast<std::size_t>(frames) * chans && mismatches < 5; ++k) {
          std::uint64_t want = expected_stored(format, shape, host_value(shape, pcm.data() + k * host_bytes));
          std::uint64_t got = word_at(format, stored.data() + k * static_cast<std::size_t>(width));
          if (want != got) {
            ++mismatches;
            ADD_FAILURE() << "sample " << k << ": want 0x" << std::hex << want << ", got 0x" << got;
          }
        }
      }
    }
  }
}

// Unsigned 8-bit PCM is written but never read; a missing transfer buffer
// is refused for every wide shape, as for 16-bit PCM.
TEST(HostShapes, RefusedReads) {
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes().zeros(64), mus_lfloat, 1);
  unsigned char pcm[64];
  std::vector<unsigned char> scratch(mus_io_buffer_bytes);
  EXPECT_EQ(mus_file_read_pcm(file.fd(), mus_pcm_u8, 1, 4, pcm, scratch.data()), -1);
  EXPECT_EQ(mus_file_read_pcm(file.fd(), static_cast<mus_pcm_shape>(9), 1, 4, pcm, scratch.data()), -1);
  for (mus_pcm_shape shape : wide_shapes)
    EXPECT_EQ(mus_file_read_pcm(file.fd(), shape, 1, 4, pcm, nullptr), -1);
  EXPECT_EQ(mus_file_read_pcm(file.fd(), mus_pcm_f32, 1, 4, pcm, scratch.data()), 4);
}

// Frames of any width are found by their index.
TEST(HostShapes, FrameSeekLandsOnTheFrame) {
  fixture::TempDir dir;
  fixture::Bytes bytes;
  bytes.zeros(10);
  for (unsigned i = 10; i < 10 + 3 * 3 * 20; ++i) bytes.u8(i);
  SoundFile file(dir, bytes, mus_b24int, 3, 10);
  EXPECT_EQ(mus_file_seek_frame(file.fd(), 7, 3), 7);
  unsigned char pcm[9];
  std::vector<unsigned char> scratch(mus_io_buffer_bytes);
  ASSERT_EQ(mus_file_read_pcm(file.fd(), mus_pcm_s24, 3, 1, pcm, scratch.data()), 1);
  std::size_t first = 10 + 7 * 9;
  // Big-endian 3 bytes in, little-endian out.
  EXPECT_EQ(pcm[0], static_cast<unsigned char>(first + 2));
  EXPECT_EQ(pcm[2], static_cast<unsigned char>(first));
  EXPECT_EQ(mus_file_seek_frame(file.fd(), -1, 3), -1);
  EXPECT_EQ(mus_file_seek_frame(file.fd(), INT64_MAX / 2, 3), -1);
  EXPECT_EQ(mus_file_seek_frame(file.fd() + 100, 0, 3), -1);
}

// Decoded samples of N significant bits reach every shape at its scale.
TEST(HostShapes, DecodedSamplesAtTheirSignificantBits) {
  const std::int32_t samples[] = {2047, -2048, 1, -1, 0, 5000, -5000};  // 12 bits; the last two held
  unsigned char pcm[7 * 4];
  ASSERT_TRUE(mus_pcm_from_decoded(samples, 7, 12, mus_pcm_s16, pcm));
  std::int16_t s16[7];
  std::memcpy(s16, pcm, sizeof s16);
  EXPECT_EQ(s16[0], 2047 * 16);
  EXPECT_EQ(s16[1], -2048 * 16);
  EXPECT_EQ(s16[5], 2047 * 16);
  EXPECT_EQ(s16[6], -2048 * 16);
  ASSERT_TRUE(mus_pcm_from_decoded(samples, 7, 12, mus_pcm_s24, pcm));
  EXPECT_EQ(host_value(mus_pcm_s24, pcm), 2047u << 12);
  ASSERT_TRUE(mus_pcm_from_decoded(samples, 7, 12, mus_pcm_s32, pcm));
  EXPECT_EQ(host_value(mus_pcm_s32, pcm + 4), static_cast<std::uint32_t>(-2048 * (1 << 20)));
  ASSERT_TRUE(mus_pcm_from_decoded(samples, 7, 12, mus_pcm_f32, pcm));
  float f;
  std::memcpy(&f, pcm + 4, sizeof f);
  EXPECT_EQ(f, -1.0f);
  // 32 significant bits into 16: the top half, a floor.
  const std::int32_t wide[] = {INT32_MAX, INT32_MIN, -1};
  ASSERT_TRUE(mus_pcm_from_decoded(wide, 3, 32, mus_pcm_s16, pcm));
  std::memcpy(s16, pcm, 6);
  EXPECT_EQ(s16[0], INT16_MAX);
  EXPECT_EQ(s16[1], INT16_MIN);
  EXPECT_EQ(s16[2], -1);
  EXPECT_FALSE(mus_pcm_from_decoded(samples, 7, 1, mus_pcm_s16, pcm));
  EXPECT_FALSE(mus_pcm_from_decoded(samples, 7, 33, mus_pcm_s16, pcm));
  EXPECT_FALSE(mus_pcm_from_decoded(samples, 7, 12, mus_pcm_u8, pcm));
}

}  // namespace
