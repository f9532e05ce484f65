#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "errors/alloc.h"
#include "io/io.h"
#include "io_fixture.h"
#include "support/bytes.h"

namespace {

using iotest::ErrorRecorder;
using iotest::SoundFile;
using iotest::TransferSizes;
using iotest::without_line;

// Reads `frames` frames of every channel into fresh arrays (filled with a
// marker first, so untouched elements show), starting at array index `start`.
struct ReadResult {
  int frames;
  std::vector<std::vector<mus_sample_t>> channels;
};
constexpr mus_sample_t marker = 0x5A5A5A5A;

ReadResult read_all(int fd, int chans, int frames, int start = 0, int arrayLength = -1) {
  ReadResult result;
  int length = arrayLength >= 0 ? arrayLength : start + frames;
  result.channels.assign(static_cast<std::size_t>(chans), std::vector<mus_sample_t>(length, marker));
  std::vector<mus_sample_t*> pointers;
  for (auto& channel : result.channels) pointers.push_back(channel.data());
  result.frames = mus_file_read_samples(fd, start, chans, frames, pointers.data());
  return result;
}

TEST(ReadSamples, StereoShortsDeinterleave) {
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{0x00, 0x01, 0xFF, 0xFF, 0x80, 0x00, 0x7F, 0xFF, 0x12, 0x34, 0x00, 0x00},
                 mus_bshort, 2);
  ReadResult r = read_all(file.fd(), 2, 3);
  EXPECT_EQ(r.frames, 3);
  EXPECT_EQ(r.channels[0], (std::vector<mus_sample_t>{256, -32768 * 256, 0x1234 * 256}));
  EXPECT_EQ(r.channels[1], (std::vector<mus_sample_t>{-256, 0x7FFF * 256, 0}));
}

std::vector<std::uint8_t> float_bytes(float value, bool big) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (big ? 24 - 8 * i : 8 * i)));
  return out;
}
std::vector<std::uint8_t> double_bytes(double value, bool big) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  std::vector<std::uint8_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (big ? 56 - 8 * i : 8 * i)));
  return out;
}

// Single stored samples with the internal sample each must give.
TEST(ReadSamples, SingleSampleEdgeCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int format;
    std::vector<std::uint8_t> bytes;
    mus_sample_t expected;
  };
  const std::vector<Case> cases = {
      {"b24 most negative", mus_b24int, {0x80, 0x00, 0x00}, -8388608},
      {"l24 most negative", mus_l24int, {0x00, 0x00, 0x80}, -8388608},
      {"l24 most positive", mus_l24int, {0xFF, 0xFF, 0x7F}, 8388607},
      {"b24 minus one", mus_b24int, {0xFF, 0xFF, 0xFF}, -1},
      {"ubyte 0", mus_ubyte, {0x00}, -8388608},
      {"ubyte 255", mus_ubyte, {0xFF}, 8323072},
      {"byte -128", mus_byte, {0x80}, -8388608},
      {"ubshort 0", mus_ubshort, {0x00, 0x00}, -8388608},
      {"ulshort 0xFFFF", mus_ulshort, {0xFF, 0xFF}, 32767 * 256},
      {"mulaw 0", mus_mulaw, {0x00}, -32124 * 256},
      {"mulaw 255", mus_mulaw, {0xFF}, 0},
      {"alaw 0", mus_alaw, {0x00}, -5504 * 256},
      {"bint unscaled", mus_bint, {0x80, 0x00, 0x00, 0x00}, INT32_MIN},
      {"lintn shifted", mus_lintn, {0x00, 0x00, 0x00, 0x80}, -8388608},
      {"bintn floor", mus_bintn, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {"bfloat 1.0", mus_bfloat, float_bytes(1.0f, true), 8388608},
      {"bfloat -0.5", mus_bfloat, float_bytes(-0.5f, true), -4194304},
      {"lfloat 2^-24 truncates", mus_lfloat, float_bytes(std::ldexp(1.0f, -24), false), 0},
      {"lfloat -2^-24 truncates", mus_lfloat, float_bytes(-std::ldexp(1.0f, -24), false), 0},
      {"bfloat 1.5 x 2^-23 truncates", mus_bfloat, float_bytes(1.5f / 8388608.0f, true), 1},
      {"bfloat 255.5 fits", mus_bfloat, float_bytes(255.5f, true),
       static_cast<mus_sample_t>(255.5 * 8388608)},
      {"bfloat 256.0 saturates", mus_bfloat, float_bytes(256.0f, true), INT32_MAX},
      {"bfloat -256.0 is the minimum", mus_bfloat, float_bytes(-256.0f, true), INT32_MIN},
      {"lfloat 1e10 saturates", mus_lfloat, float_bytes(1e10f, false), INT32_MAX},
      {"lfloat -1e10 saturates", mus_lfloat, float_bytes(-1e10f, false), INT32_MIN},
      {"bfloat inf", mus_bfloat, float_bytes(inf, true), INT32_MAX},
      {"bfloat -inf", mus_bfloat, float_bytes(-inf, true), INT32_MIN},
      {"bfloat NaN", mus_bfloat, float_bytes(nan, true), 0},
      {"bdouble 1.0", mus_bdouble, double_bytes(1.0, true), 8388608},
      {"ldouble -0.25", mus_ldouble, double_bytes(-0.25, false), -2097152},
      {"ldouble 1e300 saturates", mus_ldouble, double_bytes(1e300, false), INT32_MAX},
      {"bdouble -1e300 saturates", mus_bdouble, double_bytes(-1e300, true), INT32_MIN},
      {"bdouble NaN", mus_bdouble, double_bytes(std::nan(""), true), 0},
      {"ldouble just below 2^31", mus_ldouble, double_bytes(255.99999999, false), 2147483647},
  };
  fixture::TempDir dir;
  for (const Case& c : cases) {
    fixture::Bytes bytes;
    for (std::uint8_t b : c.bytes) bytes.u8(b);
    SoundFile file(dir, bytes, c.format);
    ReadResult r = read_all(file.fd(), 1, 1);
    EXPECT_EQ(r.frames, 1) << c.what;
    EXPECT_EQ(r.channels[0][0], c.expected) << c.what;
  }
}

// ---- Every data format, against values computed here ------------------------
enum class Kind { signedInt, unsignedInt, mulaw, alaw, ieeeFloat, ieeeDouble };

struct Shape {
  int format;
  int bytes;
  bool big;
  Kind kind;
  int fullScaleBits;  // the stored value's full scale is 2^(fullScaleBits - 1)
};

const Shape shapes[] = {
    {mus_bshort, 2, true, Kind::signedInt, 16},    {mus_lshort, 2, false, Kind::signedInt, 16},
    {mus_ubshort, 2, true, Kind::unsignedInt, 16}, {mus_ulshort, 2, false, Kind::unsignedInt, 16},
    {mus_byte, 1, true, Kind::signedInt, 8},       {mus_ubyte, 1, true, Kind::unsignedInt, 8},
    {mus_b24int, 3, true, Kind::signedInt, 24},    {mus_l24int, 3, false, Kind::signedInt, 24},
    {mus_bint, 4, true, Kind::signedInt, 24},      {mus_lint, 4, false, Kind::signedInt, 24},
    {mus_bintn, 4, true, Kind::signedInt, 32},     {mus_lintn, 4, false, Kind::signedInt, 32},
    {mus_mulaw, 1, true, Kind::mulaw, 16},         {mus_alaw, 1, true, Kind::alaw, 16},
    {mus_bfloat, 4, true, Kind::ieeeFloat, 1},     {mus_lfloat, 4, false, Kind::ieeeFloat, 1},
    {mus_bdouble, 8, true, Kind::ieeeDouble, 1},   {mus_ldouble, 8, false, Kind::ieeeDouble, 1},
};

// The stored bytes of an integer of `bytes` bytes (its low bits) in order.
void put_integer(fixture::Bytes& out, std::uint64_t value, int bytes, bool big) {
  for (int i = 0; i < bytes; ++i)
    out.u8(static_cast<unsigned>(value >> (8 * (big ? bytes - 1 - i : i))) & 0xFF);
}

// A spread of stored values per shape: extremes, around zero, and a walk.
std::vector<double> stored_values(const Shape& s, int count) {
  std::vector<double> values;
  if (s.kind == Kind::ieeeFloat || s.kind == Kind::ieeeDouble) {
    values = {0.0, 1.0, -1.0, 0.5, -0.75, 1e-9, -3.0, 300.0, -300.0, 0.123456789};
    for (int k = 0; values.size() < static_cast<std::size_t>(count); ++k)
      values.push_back(std::sin(k * 0.37) * 1.1);
    return values;
  }
  int bits = s.bytes * 8;
  double low = s.kind == Kind::signedInt ? -std::ldexp(1.0, bits - 1) : 0.0;
  double high = s.kind == Kind::signedInt ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
  values = {low, low + 1, high, high - 1, 0, 1, -1};
  if (s.kind != Kind::signedInt) values.back() = 2;
  for (int k = 0; values.size() < static_cast<std::size_t>(count); ++k) {
    values.push_back(std::floor(low + (high - low) * std::fmod(k * 0.6180339887, 1.0)));
  }
  return values;
}

void put_stored(fixture::Bytes& out, const Shape& s, double value) {
  switch (s.kind) {
    case Kind::ieeeFloat:
      for (std::uint8_t b : float_bytes(static_cast<float>(value), s.big)) out.u8(b);
      return;
    case Kind::ieeeDouble:
      for (std::uint8_t b : double_bytes(value, s.big)) out.u8(b);
      return;
    default:
      put_integer(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), s.bytes, s.big);
  }
}

// The internal sample of a stored value, by the meaning of the format:
// rescale the stored full scale to 2^23, rounding toward minus infinity for
// the normalized words; floats truncate and saturate.
mus_sample_t expected_internal(const Shape& s, double value) {
  int bits = s.bytes * 8;
  switch (s.kind) {
    case Kind::signedInt:
      return static_cast<mus_sample_t>(std::floor(std::ldexp(value, 24 - s.fullScaleBits)));
    case Kind::unsignedInt:
      return static_cast<mus_sample_t>(std::ldexp(value - std::ldexp(1.0, bits - 1), 24 - s.fullScaleBits));
    case Kind::mulaw:
      return mulaw_decode_table[static_cast<int>(value) & 0xFF] * 256;
    case Kind::alaw:
      return alaw_decode_table[static_cast<int>(value) & 0xFF] * 256;
    default: {
      double stored = s.kind == Kind::ieeeFloat ? static_cast<double>(static_cast<float>(value)) : value;
      double scaled = std::trunc(stored * 8388608.0);
      if (scaled > 2147483647.0) return INT32_MAX;
      if (scaled < -2147483648.0) return INT32_MIN;
      return static_cast<mus_sample_t>(scaled);
    }
  }
}

TEST(ReadSamples, EveryDataFormatThreeChannelsAgainstComputedValues) {
  constexpr int chans = 3;
  constexpr int frames = 40;
  constexpr int start = 5;
  fixture::TempDir dir;
  for (const Shape& s : shapes) {
    // Channel c holds the value list rotated by c, so every stride is checked.
    std::vector<double> values = stored_values(s, frames);
    fixture::Bytes bytes;
    for (int k = 0; k < frames; ++k) {
      for (int c = 0; c < chans; ++c) put_stored(bytes, s, values[(k + 7 * c) % frames]);
    }
    SoundFile file(dir, bytes, s.format, chans);
    ReadResult r = read_all(file.fd(), chans, frames, start);
    ASSERT_EQ(r.frames, frames) << mus_data_format_name(s.format);
    for (int c = 0; c < chans; ++c) {
      for (int i = 0; i < start; ++i) EXPECT_EQ(r.channels[c][i], marker);
      for (int k = 0; k < frames; ++k) {
        double stored = values[(k + 7 * c) % frames];
        EXPECT_EQ(r.channels[c][start + k], expected_internal(s, stored))
            << mus_data_format_name(s.format) << " channel " << c << " frame " << k << " stored " << stored;
      }
    }
  }
}

// ---- Ends of files, chunks, skipped channels ----------------------------------
TEST(ReadSamples, ShortFileReturnsFramesReadAndZeroFillsTheRest) {
  fixture::TempDir dir;
  fixture::Bytes bytes;
  for (int k = 0; k < 60; ++k) bytes.be16(k + 1).be16(1000 + k);
  SoundFile file(dir, bytes, mus_bshort, 2);
  constexpr int start = 7;
  ReadResult r = read_all(file.fd(), 2, 100, start);
  EXPECT_EQ(r.frames, 60);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < start; ++i) EXPECT_EQ(r.channels[c][i], marker);
    for (int k = 0; k < 60; ++k) EXPECT_EQ(r.channels[c][start + k], (c == 0 ? k + 1 : 1000 + k) * 256);
    for (int k = 60; k < 100; ++k) EXPECT_EQ(r.channels[c][start + k], 0) << k;
  }
  // At the end of the file nothing more is read; all of it is silence.
  ReadResult again = read_all(file.fd(), 2, 10);
  EXPECT_EQ(again.frames, 0);
  EXPECT_EQ(again.channels[1], std::vector<mus_sample_t>(10, 0));
}

TEST(ReadSamples, NullChannelIsSkippedAndIncompleteFrameDropped) {
  fixture::TempDir dir;
  // Two 4-byte stereo frames and 3 bytes of a third.
  SoundFile file(dir, fixture::Bytes{}.le16(1).le16(2).le16(3).le16(4).le16(5).u8(6), mus_lshort, 2);
  std::vector<mus_sample_t> right(4, marker);
  mus_sample_t* pointers[2] = {nullptr, right.data()};
  EXPECT_EQ(mus_file_read_samples(file.fd(), 1, 2, 3, pointers), 2);
  EXPECT_EQ(right, (std::vector<mus_sample_t>{marker, 2 * 256, 4 * 256, 0}));
}

TEST(ReadSamples, SixByteFramesAreReadInChunksOf65532Bytes) {
  fixture::TempDir dir;
  constexpr int frames = 25000;  // 150000 bytes: 65532 + 65532 + 18936
  SoundFile file(dir, fixture::Bytes{}.zeros(frames * 6 - 6).be16(1).be16(2).be16(3), mus_bshort, 3);
  TransferSizes sizes;
  ReadResult r = read_all(file.fd(), 3, frames);
  EXPECT_EQ(r.frames, frames);
  EXPECT_EQ(TransferSizes::reads(), (std::vector<std::size_t>{65532, 65532, 18936}));
  EXPECT_EQ(r.channels[2][frames - 1], 3 * 256);
  EXPECT_EQ(r.channels[0][frames - 2], 0);
}

TEST(ReadSamples, FormatWithoutConversionStoresNothingButSilence) {
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{}.fill(10, 0x77), mus_l12int);
  ReadResult r = read_all(file.fd(), 1, 10);
  EXPECT_EQ(r.frames, 10);
  EXPECT_EQ(r.channels[0], std::vector<mus_sample_t>(10, 0));
}

// ---- Failures and refusals ---------------------------------------------------
TEST(ReadSamples, NoFramesAnswersZeroBeforeAnyCheck) {
  ErrorRecorder errors;
  EXPECT_EQ(mus_file_read_samples(-5, 0, 1, 0, nullptr), 0);
  EXPECT_EQ(mus_file_read_samples(100000, 0, 1, -3, nullptr), 0);
  EXPECT_EQ(errors.count(), 0);
}

TEST(ReadSamples, UnregisteredAndClosedDescriptorsAreReported) {
  ErrorRecorder errors;
  mus_sample_t sample = 0;
  mus_sample_t* pointers[1] = {&sample};
  for (int d : {-1, mus_file_table_length(), mus_file_table_length() + 1000}) {
    EXPECT_EQ(mus_file_read_samples(d, 0, 1, 1, pointers), -1);
    EXPECT_EQ(errors.lastCode(), mus_file_descriptors_not_initialized);
    EXPECT_EQ(without_line(errors.lastText()), "no file descriptors!\n  [io[N] ]");
  }
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{1, 2}, mus_unknown, 1, 0, "gone.snd");
  EXPECT_EQ(mus_file_read_samples(file.fd(), 0, 1, 1, pointers), -1);
  EXPECT_EQ(errors.lastCode(), mus_file_closed);
  EXPECT_EQ(without_line(errors.lastText()), "attempt to read closed file " + file.path() + "\n  [io[N] ]");
}

TEST(ReadSamples, BufferAllocationFailureIsReported) {
  ErrorRecorder errors;
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{1, 2}, mus_bshort);
  mus_arm_allocation_failure(0);
  ReadResult r = read_all(file.fd(), 1, 1);
  mus_disarm_allocation_failure();
  EXPECT_EQ(r.frames, -1);
  EXPECT_EQ(errors.lastCode(), mus_memory_allocation_failed);
  EXPECT_EQ(without_line(errors.lastText()), "IO buffer allocation trouble\n  [io[N] ]");
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 0);
}

ssize_t failing_read(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

// A read the system fails is not the end of the file: both paths report it
// and answer -1, never a short count.
TEST(ReadSamples, AFailedReadIsReportedNotTakenForTheEnd) {
  ErrorRecorder errors;
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{1, 2, 3, 4}, mus_bshort);
  mus_read_function_t previous = mus_set_read_function(failing_read);
  ReadResult r = read_all(file.fd(), 1, 2);
  unsigned char pcm[4];
  int straight = mus_file_read_pcm16(file.fd(), 1, 2, pcm, nullptr);
  mus_set_read_function(previous);
  EXPECT_EQ(r.frames, -1);
  EXPECT_EQ(straight, -1);
  EXPECT_EQ(errors.count(), 2);
  EXPECT_EQ(errors.lastCode(), mus_read_error);
  EXPECT_EQ(without_line(errors.lastText()), "IO read error (" + file.path() +
                                                 " Input/output error): 0 of 4 bytes read for " +
                                                 std::to_string(file.fd()) + "\n  [io[N] ]");
}

// Requests that would write outside the arrays or loop without end are refused.
TEST(ReadSamples, ImpossibleRequestsAreRefused) {
  ErrorRecorder errors;
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{}.zeros(64), mus_bshort, 1);
  std::vector<mus_sample_t> channel(8, marker);
  std::vector<mus_sample_t*> pointers(40000, channel.data());
  struct Case {
    const char* what;
    int start;
    int chans;
    int frames;
  };
  const Case cases[] = {
      {"negative start", -1, 1, 4},
      {"negative chans", 0, -2, 4},
      {"index past the int range", 0x7FFFFFF0, 1, 100},
      {"frame larger than the transfer buffer", 0, 40000, 1},
  };
  for (const Case& c : cases) {
    errors.clear();
    EXPECT_EQ(mus_file_read_samples(file.fd(), c.start, c.chans, c.frames, pointers.data()), -1) << c.what;
    EXPECT_EQ(errors.lastCode(), mus_not_a_sound_file) << c.what;
  }
  EXPECT_EQ(channel, std::vector<mus_sample_t>(8, marker));
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 0);
  // No channels: nothing to transfer, nothing refused.
  EXPECT_EQ(mus_file_read_samples(file.fd(), 0, 0, 4, pointers.data()), 0);
}

// Both sides of each limit: the last array index an int holds, and a frame
// exactly the size of the transfer buffer.
TEST(ReadSamples, RequestLimitsHoldAtTheirEdges) {
  ErrorRecorder errors;
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{}.zeros(65536), mus_bshort, 1);
  std::vector<mus_sample_t> channel(8, marker);
  std::vector<mus_sample_t*> pointers(32769, channel.data());
  constexpr int last_index = std::numeric_limits<int>::max();
  EXPECT_EQ(mus_file_read_samples(file.fd(), last_index, 0, 1, pointers.data()), 0);
  EXPECT_EQ(mus_file_read_samples(file.fd(), last_index, 0, 2, pointers.data()), -1);
  EXPECT_EQ(mus_file_read_samples(file.fd(), last_index - 1, 0, 2, pointers.data()), 0);
  EXPECT_EQ(mus_file_read_samples(file.fd(), 0, 32768, 1, pointers.data()), 1);  // 65536-byte frames
  ASSERT_EQ(lseek(file.fd(), 0, SEEK_SET), 0);
  EXPECT_EQ(mus_file_read_samples(file.fd(), 0, 32769, 1, pointers.data()), -1);
  EXPECT_EQ(errors.lastCode(), mus_not_a_sound_file);
}

TEST(ReadSamples, SampleWidthSmallerThanTheFormatIsRefused) {
  ErrorRecorder errors;
  fixture::TempDir dir;
  SoundFile file(dir, fixture::Bytes{}.zeros(64), mus_bdouble, 1);
  ASSERT_EQ(mus_file_register(file.fd(), nullptr, mus_bdouble, 2, 0, 1, 0), 0);
  ReadResult r = read_all(file.fd(), 1, 4);
  EXPECT_EQ(r.frames, -1);
  EXPECT_EQ(errors.lastCode(), mus_not_a_sound_file);
  // A wider registered width is a layout the reader can follow (padding).
  ASSERT_EQ(mus_file_register(file.fd(), nullptr, mus_bshort, 4, 0, 1, 0), 0);
  EXPECT_EQ(read_all(file.fd(), 1, 4).frames, 4);
}

}  // namespace
