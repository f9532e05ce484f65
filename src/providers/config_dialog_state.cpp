#include "providers/config_dialog_state.h"

#include <cstdio>
#include <cstring>

#include "providers/config_dialog.h"
#include "sfplug/stream_provider.h"

namespace {

constexpr std::uint32_t rateKeyChannelUnit = 0x10000;
constexpr std::uint32_t rateKeyRateMask = 0xFFFF;

std::int32_t make_rate_key(std::int32_t channelIndex, std::uint32_t rate) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(channelIndex) * rateKeyChannelUnit +
                                   (rate & rateKeyRateMask));
}

// What the provider says of one of its records; `described` is false when
// it refused (the other fields then hold whatever it left there).
struct RecordDescription {
  bool described = false;
  char text[DialogTextBytes] = {};
  std::uint32_t rate = 0;
  std::uint32_t secondRate = 0;
  std::int32_t channelIndex = 0;
};

RecordDescription describe(StreamProvider& provider, const FormatRecord& record) {
  RecordDescription d;
  d.described = provider.DescribeFormat(&record, d.text, sizeof d.text, &d.rate, &d.secondRate,
                                        &d.channelIndex) == ResultOk;
  return d;
}

bool wants_mono(const DialogRequest& request) {
  return request.wantedChannels == 1 || request.wantedChannels == DialogEitherChannels;
}
bool wants_stereo(const DialogRequest& request) {
  return request.wantedChannels == 2 || request.wantedChannels == DialogEitherChannels;
}

bool rate_listed(const DialogChoices& choices, std::int32_t key) {
  for (std::int32_t i = 0; i < choices.rateCount; ++i) {
    if (choices.rates[i].key == key) return true;
  }
  return false;
}

void add_rate(DialogChoices& choices, std::int32_t rate, bool stereo, std::int32_t key) {
  if (choices.rateCount == DialogMaxRates) return;
  choices.rates[choices.rateCount++] = RateChoice{key, rate, stereo};
}

// One rate entry per distinct (rate, channel index) of the enumeration.
std::int32_t rate_callback(CallbackUser user, const FormatBlock* block) {
  DialogChoices& choices = *reinterpret_cast<DialogChoices*>(user);
  RecordDescription d = describe(*choices.provider, block->record);
  if (!d.described) return 0;
  std::int32_t key = make_rate_key(d.channelIndex, d.rate);
  if (rate_listed(choices, key)) return 0;
  bool stereo = d.channelIndex != 0;
  if (stereo ? wants_stereo(choices.request) : wants_mono(choices.request))
    add_rate(choices, static_cast<std::int32_t>(d.rate), stereo, key);
  return 0;
}

void add_wanted_rates(DialogChoices& choices) {
  std::int32_t wantedRate = choices.request.wantedRate;
  std::int32_t rateBits = wantedRate & static_cast<std::int32_t>(rateKeyRateMask);
  if (wants_mono(choices.request)) add_rate(choices, wantedRate, false, rateBits);
  if (wants_stereo(choices.request)) {
    add_rate(choices, wantedRate, true, rateBits + static_cast<std::int32_t>(rateKeyChannelUnit));
  }
}

// One codec entry per enumerated record of the chosen rate and channel count.
std::int32_t codec_callback(CallbackUser user, const FormatBlock* block) {
  DialogChoices& choices = *reinterpret_cast<DialogChoices*>(user);
  RecordDescription d = describe(*choices.provider, block->record);
  if (!d.described) return 0;
  if (d.rate != (static_cast<std::uint32_t>(choices.rateKey) & rateKeyRateMask) ||
      d.channelIndex != choices.rateKey / static_cast<std::int32_t>(rateKeyChannelUnit)) {
    return 0;
  }
  if (choices.codecCount == DialogMaxCodecs) return 0;
  CodecChoice& codec = choices.codecs[choices.codecCount++];
  std::memcpy(codec.text, d.text, sizeof codec.text);
  codec.record = block->record;
  return 0;
}

}  // namespace

void list_providers(DialogChoices& choices, const ConfigDialogSource& source) {
  choices.providerCount = 0;
  if (source.providerCount == nullptr || source.providerAt == nullptr) return;
  std::uint32_t count = source.providerCount();
  for (std::uint32_t i = 0; i < count && choices.providerCount < DialogMaxProviders; ++i) {
    StreamProvider* provider = source.providerAt(i);
    if (provider != nullptr) choices.providers[choices.providerCount++] = provider;
  }
}

bool choose_provider(DialogChoices& choices, std::int32_t index) {
  if (index < 0 || index >= choices.providerCount) return false;
  choices.rateCount = 0;
  clear_codecs(choices);
  choices.provider = choices.providers[index];
  if (choices.request.wantedRate == DialogAnyRate) {
    choices.provider->EnumerateFormats(nullptr, rate_callback, reinterpret_cast<CallbackUser>(&choices));
  } else {
    add_wanted_rates(choices);
  }
  return true;
}

bool choose_rate(DialogChoices& choices, std::int32_t index) {
  clear_codecs(choices);
  if (choices.provider == nullptr || index < 0 || index >= choices.rateCount) return false;
  choices.rateKey = choices.rates[index].key;
  choices.provider->EnumerateFormats(nullptr, codec_callback, reinterpret_cast<CallbackUser>(&choices));
  return true;
}

void clear_codecs(DialogChoices& choices) { choices.codecCount = 0; }

bool confirmation(const DialogChoices& choices, std::int32_t index, FormatBlock& block, WAVEFORMATEX& pcm) {
  if (choices.provider == nullptr || index < 0 || index >= choices.codecCount) return false;
  std::memset(&block, 0, sizeof block);
  block.record = choices.codecs[index].record;
  block.record.providerId = choices.provider->GetId();
  if (choices.request.source.wFormatTag == WAVE_FORMAT_PCM) {
    pcm = choices.request.source;
  } else {
    RecordDescription d = describe(*choices.provider, block.record);
    pcm = plain_pcm_format(d.channelIndex != 0 ? 2 : 1, d.rate, 16);
  }
  return true;
}
