// Reading a stream: whole frames of the file's data format converted into
// interleaved 16-bit PCM, never past the end of the sound data.
#include <cstring>

#include "io/io.h"
#include "sound/sound.h"
#include "streams/channel_arrays.h"
#include "streams/sound_file_reader.h"

namespace {

// Frames are read in chunks of at most this many samples (all channels), so
// that the channel arrays stay small whatever byte count the host asks for.
constexpr std::int64_t chunk_samples = 65536;

void store(unsigned char* at, mus_sample_t sample) {
  std::int16_t pcm = pcm16_from_internal(sample);
  std::memcpy(at, &pcm, sizeof pcm);
}

template <int Chans>
void interleave_fixed(mus_sample_t* const* channels, unsigned char* out, int frames) {
  const mus_sample_t* channel[Chans];
  for (int k = 0; k < Chans; ++k) channel[k] = channels[k];
  for (int j = 0; j < frames; ++j)
    for (int k = 0; k < Chans; ++k) store(out + (static_cast<std::size_t>(j) * Chans + k) * 2, channel[k][j]);
}

// Interleaves `frames` frames of `chans` channels into `out` as 16-bit PCM in
// the host's byte order. The host's buffer need not be aligned for 16-bit
// stores. Mono and stereo, nearly every file, get loops of fixed stride that
// the compiler can vectorise.
void interleave(mus_sample_t* const* channels, int chans, unsigned char* out, int frames) {
  if (chans == 1) return interleave_fixed<1>(channels, out, frames);
  if (chans == 2) return interleave_fixed<2>(channels, out, frames);
  for (int j = 0; j < frames; ++j)
    for (int k = 0; k < chans; ++k)
      store(out + (static_cast<std::size_t>(j) * chans + k) * 2, channels[k][j]);
}

}  // namespace

std::int64_t SoundFileReader::readFrames(unsigned char* out, std::int64_t frames) {
  int chans = waveFormat.nChannels;
  std::int64_t chunk_frames = std::max<std::int64_t>(1, chunk_samples / chans);
  ChannelArrays arrays(chans, static_cast<std::size_t>(std::min(frames, chunk_frames)));
  if (!arrays.ok()) return -1;
  std::int64_t delivered = 0;
  while (delivered < frames) {
    int asked = static_cast<int>(std::min(frames - delivered, chunk_frames));
    int got = mus_file_read_samples(descriptor, 0, chans, asked, arrays.pointers());
    if (got < 0) return -1;
    interleave(arrays.pointers(), chans, out + delivered * waveFormat.nBlockAlign, got);
    delivered += got;
    if (got < asked) break;  // the file ended
  }
  return delivered;
}

// The header's sample count bounds the read: bytes of chunks that follow the
// sound data are never delivered. A failure of the sample reader leaves the
// stream where it was (the file is moved back to the read position).
ResultCode SoundFileReader::Read(void* buffer, std::uint32_t bytes, std::uint32_t* bytesRead) {
  if (!isOpen) return ResultNotOpen;
  if (buffer == nullptr || bytesRead == nullptr || bytes == 0) return ResultInvalidArgument;
  int chans = waveFormat.nChannels;
  std::int64_t frames_left = (static_cast<std::int64_t>(sampleCount) - position) / chans;
  std::int64_t frames =
      std::min<std::int64_t>(bytes / waveFormat.nBlockAlign, std::max<std::int64_t>(frames_left, 0));
  std::int64_t delivered = frames > 0 ? readFrames(static_cast<unsigned char*>(buffer), frames) : 0;
  if (delivered < 0) {
    mus_sound_seek(descriptor,
                   static_cast<std::int64_t>(dataLocation) + 2 * static_cast<std::int64_t>(position), 0);
    *bytesRead = 0;
    return ResultFailed;
  }
  position += static_cast<std::int32_t>(delivered * chans);
  *bytesRead = static_cast<std::uint32_t>(delivered * waveFormat.nBlockAlign);
  return ResultOk;
}
