// The wave format description exchanged with the host: 18 bytes, little-endian,
// no padding.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  std::uint16_t wFormatTag;
  std::uint16_t nChannels;
  std::uint32_t nSamplesPerSec;
  std::uint32_t nAvgBytesPerSec;
  std::uint16_t nBlockAlign;
  std::uint16_t wBitsPerSample;
  std::uint16_t cbSize;
};
#pragma pack(pop)

static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, wFormatTag) == 0);
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

// Plain PCM: tag 1 and cbSize 0 (cbSize is tested first).
inline bool is_plain_pcm(const WAVEFORMATEX& format) {
  return format.cbSize == 0 && format.wFormatTag == WAVE_FORMAT_PCM;
}

// Bytes of one sample of the host's PCM: signed 16-bit samples, or unsigned
// 8-bit ones for any other `bits`.
inline constexpr int plain_pcm_bytes_per_sample(int bits) { return bits == 16 ? 2 : 1; }

// Plain PCM as a host hands it over, interleaved: nBlockAlign and
// nAvgBytesPerSec follow from the channels, the sample width and the rate;
// cbSize is 0.
inline WAVEFORMATEX plain_pcm_format(std::uint16_t chans, std::uint32_t rate, std::uint16_t bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = chans;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<std::uint16_t>(chans * plain_pcm_bytes_per_sample(bits));
  format.nAvgBytesPerSec = format.nBlockAlign * rate;
  format.cbSize = 0;
  return format;
}
