#include "streams/sound_file_writer.h"

#include <cstring>
#include <limits>

#include "headers/headers.h"
#include "sound/sound.h"
#include "streams/channel_arrays.h"
#include "streams/durations.h"

namespace {

// Host PCM: 16-bit samples are signed little-endian; every other width is
// taken as unsigned 8-bit. Both are widened to the internal full scale 2^23.
constexpr int pcm16_to_internal_factor = 1 << 8;
constexpr int pcm8_to_internal_factor = 1 << 16;
constexpr int pcm8_offset = 128;

// Sample j × chans + k of the buffer goes to channel k, frame j.
void deinterleave_pcm16(const unsigned char* bytes, int chans, std::size_t frames, mus_sample_t** channels) {
  for (std::size_t j = 0; j < frames; ++j) {
    for (int k = 0; k < chans; ++k) {
      const unsigned char* sample =
          bytes + 2 * (j * static_cast<std::size_t>(chans) + static_cast<std::size_t>(k));
      auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(sample[0] | (sample[1] << 8)));
      channels[k][j] = value * pcm16_to_internal_factor;
    }
  }
}

void deinterleave_pcm8(const unsigned char* bytes, int chans, std::size_t frames, mus_sample_t** channels) {
  for (std::size_t j = 0; j < frames; ++j) {
    for (int k = 0; k < chans; ++k) {
      int value = bytes[j * static_cast<std::size_t>(chans) + static_cast<std::size_t>(k)];
      channels[k][j] = (value - pcm8_offset) * pcm8_to_internal_factor;
    }
  }
}

void copy_text(char* destination, std::size_t capacity, const char* text) {
  std::size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length >= capacity) length = capacity - 1;
  if (length > 0) std::memcpy(destination, text, length);
  destination[length] = '\0';
}

}  // namespace

SoundFileWriter::SoundFileWriter(int headerType, std::uint32_t providerId, const char* extension,
                                 const char* description)
    : headerType_(headerType), providerId_(providerId), extension_(extension), description_(description) {}

SoundFileWriter::~SoundFileWriter() { finish(); }

std::int64_t SoundFileWriter::dataBytes(std::int64_t frames) const {
  return mus_samples_to_bytes(dataFormat_, frames * waveFormat_.nChannels);
}

ResultCode SoundFileWriter::finish() {
  if (!isOpen_) return ResultNotOpen;
  isOpen_ = false;
  int closed = mus_sound_close_output(descriptor_, dataBytes(framesWritten_));
  descriptor_ = -1;
  return closed == -1 ? ResultFailed : ResultOk;
}

bool SoundFileWriter::SetFormat(const FormatRecord* record, const WAVEFORMATEX* pcm) {
  finish();
  if (record == nullptr || pcm == nullptr) return false;
  if (pcm->wFormatTag != WAVE_FORMAT_PCM) return false;
  if (pcm->nSamplesPerSec != record->waveFormat.nSamplesPerSec) return false;
  if (pcm->nChannels != record->waveFormat.nChannels) return false;
  if (pcm->nChannels == 0) return false;
  // Every header holds the rate as a signed 32-bit number; a larger one
  // would be written as a negative rate.
  if (pcm->nSamplesPerSec > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    return false;
  if (pcm->nBlockAlign == 0 ||
      pcm->nBlockAlign < pcm->nChannels * plain_pcm_bytes_per_sample(pcm->wBitsPerSample)) {
    return false;
  }
  std::memcpy(&waveFormat_, pcm, sizeof waveFormat_);
  dataFormat_ = record->dataFormat;
  formatAccepted_ = true;
  return true;
}

ResultCode SoundFileWriter::Open(const char* path) {
  finish();
  if (path == nullptr || !formatAccepted_) return ResultCannotCreate;
  int descriptor = mus_sound_open_output(path, static_cast<int>(waveFormat_.nSamplesPerSec),
                                         waveFormat_.nChannels, dataFormat_, headerType_);
  if (descriptor == -1) return ResultCannotCreate;
  descriptor_ = descriptor;
  framesWritten_ = 0;
  isOpen_ = true;
  return ResultOk;
}

ResultCode SoundFileWriter::Close() { return finish(); }

ResultCode SoundFileWriter::Write(const void* buffer, std::uint32_t bytes) {
  if (!isOpen_) return ResultNotOpen;
  if (buffer == nullptr && bytes != 0) return ResultInvalidArgument;
  std::uint32_t frames = bytes / waveFormat_.nBlockAlign;
  if (frames == 0) return ResultOk;

  // The header's 32-bit size fields bound the file; the last frame index
  // must also fit the sample writer's int.
  std::int64_t total_frames = framesWritten_ + frames;
  if (frames > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      dataBytes(total_frames) > mus_header_max_data_bytes(headerType_)) {
    return ResultFailed;
  }

  int chans = waveFormat_.nChannels;
  ChannelArrays arrays(chans, frames);
  if (!arrays.ok()) return ResultFailed;
  const auto* source = static_cast<const unsigned char*>(buffer);
  if (waveFormat_.wBitsPerSample == 16) {
    deinterleave_pcm16(source, chans, frames, arrays.pointers());
  } else {
    deinterleave_pcm8(source, chans, frames, arrays.pointers());
  }
  if (mus_sound_write(descriptor_, 0, static_cast<int>(frames) - 1, chans, arrays.pointers()) == -1)
    return ResultFailed;
  framesWritten_ = total_frames;
  return ResultOk;
}

ResultCode SoundFileWriter::GetDataSize(std::int32_t* bytes) {
  if (bytes == nullptr) return ResultInvalidArgument;
  std::int64_t size = dataBytes(framesWritten_);
  *bytes = size > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                           : static_cast<std::int32_t>(size);
  return ResultOk;
}

ResultCode SoundFileWriter::GetDuration(std::int32_t* durationMs) {
  if (durationMs == nullptr) return ResultInvalidArgument;
  *durationMs = whole_milliseconds(framesWritten_, waveFormat_.nSamplesPerSec);
  return ResultOk;
}

ResultCode SoundFileWriter::GetWaveFormat(WAVEFORMATEX* format) {
  if (format == nullptr) return ResultInvalidArgument;
  std::memcpy(format, &waveFormat_, sizeof waveFormat_);
  return ResultOk;
}

ResultCode SoundFileWriter::GetFormatRecord(FormatRecord* record) {
  if (record == nullptr) return ResultInvalidArgument;
  record->providerId = providerId_;
  std::memcpy(&record->waveFormat, &waveFormat_, sizeof waveFormat_);
  record->dataFormat = dataFormat_;
  return ResultOk;
}

ResultCode SoundFileWriter::GetExtensionInfo(ExtensionInfo* info) {
  if (info == nullptr) return ResultInvalidArgument;
  copy_text(info->extension, sizeof info->extension, extension_);
  copy_text(info->description, sizeof info->description, description_);
  return ResultOk;
}
