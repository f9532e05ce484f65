// Host-side PCM for the writer tests: wave formats, format records, buffers of
// interleaved samples, and big-endian fields read back from written files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sfplug/records.h"
#include "sfplug/waveformat.h"

namespace fixture {

// Plain PCM (tag 1, cbSize 0) with the block alignment a host would give.
inline WAVEFORMATEX pcm_format(std::uint16_t chans, std::uint32_t rate, std::uint16_t bits = 16) {
  return plain_pcm_format(chans, rate, bits);
}

// A record as the unfiltered enumeration makes it (cbSize 18, width fields 0).
inline FormatRecord format_record(std::uint32_t providerId, std::uint16_t chans, std::uint32_t rate,
                                  std::int32_t dataFormat) {
  FormatRecord record{};
  record.providerId = providerId;
  record.waveFormat.wFormatTag = WAVE_FORMAT_PCM;
  record.waveFormat.nChannels = chans;
  record.waveFormat.nSamplesPerSec = rate;
  record.waveFormat.cbSize = 18;
  record.dataFormat = dataFormat;
  return record;
}

// Interleaved signed 16-bit samples, little-endian, as a host hands them over.
inline std::vector<std::uint8_t> pcm16_bytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    auto value = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  return bytes;
}

inline std::uint32_t be32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) return 0xFFFFFFFFu;
  return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
         (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

inline std::int32_t be32_signed_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(be32_at(bytes, offset));
}

// The four characters at `offset`, or "" when the file is shorter.
inline std::string tag_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) return "";
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, 4);
}

// Every 16-bit value once, in order, on channel 0; channel k carries the same
// ramp turned by k × 12345 steps, so channels never match by accident.
inline std::vector<std::int16_t> full_range_signal(int chans) {
  constexpr int values = 65536;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(values) * static_cast<std::size_t>(chans));
  for (int j = 0; j < values; ++j) {
    for (int k = 0; k < chans; ++k) {
      int turned = (j + 12345 * k) % values;
      samples[static_cast<std::size_t>(j) * chans + k] = static_cast<std::int16_t>(turned - 32768);
    }
  }
  return samples;
}

// How far, in 16-bit steps, a codec's value may lie from codec_expected_value.
// The 16-bit and wider codecs keep a sample exactly, 8-bit codecs exactly its
// high byte. G.711 keeps about
// four bits of mantissa: its step grows with the magnitude, 2^(segment + 3)
// in 16-bit steps, which stays under |x| / 16 + 32, and mu-law's top code
// stops at 32124.
inline int codec_tolerance_steps(int dataFormat, int sample) {
  int magnitude = sample < 0 ? -sample : sample;
  switch (dataFormat) {
    case 2:  // mus_mulaw
    case 6:  // mus_alaw
      return magnitude / 16 + 32 + (magnitude > 32124 ? magnitude - 32124 : 0);
    default:
      return 0;
  }
}

// 8-bit codecs keep exactly the high byte: the value they give back.
inline int codec_expected_value(int dataFormat, int sample) {
  if (dataFormat == 3 || dataFormat == 7) return (sample >> 8) * 256;
  return sample;
}

// Offsets of the AIFC header written for a new file (114 bytes).
inline constexpr std::size_t aifc_form_size_offset = 4;
inline constexpr std::size_t aifc_frames_offset = 34;
inline constexpr std::size_t aifc_compression_offset = 50;
inline constexpr std::size_t aifc_ssnd_size_offset = 102;
inline constexpr std::size_t aifc_header_bytes = 114;

}  // namespace fixture
