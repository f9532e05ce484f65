#include "providers/format_operations.h"

#include <cstdio>
#include <cstring>

#include "providers/codec_tables.h"

namespace {

// snprintf writes at most `size` - 1 characters and the terminator: exactly
// the cut the host expects when its buffer is short.
void copy_cut(char* destination, std::size_t size, const char* text) {
  std::snprintf(destination, size, "%s", text);
}

FormatBlock standard_block(std::uint32_t providerId, std::int32_t codec, std::uint16_t channels,
                           std::uint32_t rate) {
  FormatBlock block{};
  block.record.providerId = providerId;
  block.record.waveFormat.wFormatTag = WAVE_FORMAT_PCM;
  block.record.waveFormat.nChannels = channels;
  block.record.waveFormat.nSamplesPerSec = rate;
  // Enumerated records carry the structure's own size here, not 0, and leave
  // the byte rate, block alignment and sample width at 0.
  block.record.waveFormat.cbSize = sizeof(WAVEFORMATEX);
  block.record.dataFormat = codec;
  return block;
}

void enumerate_filtered(const ProviderFacts& facts, const WAVEFORMATEX& filter, EnumerateCallback callback,
                        CallbackUser user) {
  for (std::int32_t index = 0; index < facts.codecCount; ++index) {
    FormatBlock block{};
    block.record.providerId = facts.providerId;
    std::memcpy(&block.record.waveFormat, &filter, sizeof(WAVEFORMATEX));
    block.record.dataFormat = facts.codecs[index];
    callback(user, &block);
  }
}

void enumerate_standard(const ProviderFacts& facts, EnumerateCallback callback, CallbackUser user) {
  for (std::int32_t index = 0; index < facts.codecCount; ++index) {
    for (std::uint16_t channels : StandardChannelCounts) {
      for (std::uint32_t rate : StandardRates) {
        FormatBlock block = standard_block(facts.providerId, facts.codecs[index], channels, rate);
        callback(user, &block);
      }
    }
  }
}

}  // namespace

ResultCode copy_provider_name(const char* name, char* text, std::uint32_t size) {
  if (text == nullptr || size == 0) return ResultInvalidArgument;
  copy_cut(text, size, name);
  return ResultOk;
}

ResultCode describe_format(const ProviderFacts& facts, const FormatRecord* record, char* text,
                           std::uint32_t size, std::uint32_t* rate, std::uint32_t* secondRate,
                           std::int32_t* channelIndex) {
  if (record == nullptr) return ResultInvalidArgument;
  if (record->providerId != facts.providerId) return ResultFailed;
  if (text == nullptr || size == 0 || rate == nullptr || secondRate == nullptr || channelIndex == nullptr) {
    return ResultInvalidArgument;
  }
  const WAVEFORMATEX& format = record->waveFormat;
  *rate = format.nSamplesPerSec;
  *secondRate = format.nSamplesPerSec;
  *channelIndex = static_cast<std::int32_t>(format.nChannels) - 1;
  // Anything but exactly one channel is called stereo; the rate is printed
  // signed, as hosts have always shown it.
  std::snprintf(text, size, "%s%s %d%s", facts.description, format.nChannels == 1 ? " Mono" : " Stereo",
                static_cast<int>(format.nSamplesPerSec), codec_phrase(record->dataFormat));
  return ResultOk;
}

ResultCode enumerate_formats(const ProviderFacts& facts, const WAVEFORMATEX* filter,
                             EnumerateCallback callback, CallbackUser user) {
  if (filter != nullptr && !is_plain_pcm(*filter)) return ResultInvalidArgument;
  if (callback == nullptr) return ResultInvalidArgument;
  if (facts.codecs == nullptr) return ResultOk;
  // The filter's rate, channels and width are not examined: every codec is
  // offered for any plain PCM format.
  if (filter != nullptr) {
    enumerate_filtered(facts, *filter, callback, user);
  } else {
    enumerate_standard(facts, callback, user);
  }
  return ResultOk;
}

ResultCode fill_extension_info(const ProviderFacts& facts, std::uint32_t index, ExtensionInfo* info) {
  if (info == nullptr || info->size < ExtensionInfoMinBytes) return ResultInvalidArgument;
  if (index != 0) return ResultInvalidArgument;
  info->flags = ExtensionInfoFlags;
  copy_cut(info->extension, sizeof info->extension, facts.extension);
  copy_cut(info->description, sizeof info->description, facts.description);
  return ResultOk;
}
