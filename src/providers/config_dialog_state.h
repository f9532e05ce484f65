// What the configuration dialog holds, apart from the windows that show it:
// the request, the providers on offer, the rates and codecs of the current
// choice, and the block a confirmation hands to the host. The lists are built
// from the providers' enumerations here; config_dialog.cpp draws them.
#pragma once

#include <cstdint>

#include "sfplug/records.h"
#include "sfplug/waveformat.h"

class StreamProvider;
struct ConfigDialogSource;

inline constexpr std::int32_t DialogAnyRate = -1;
inline constexpr std::int32_t DialogEitherChannels = -1;
// Entries each list holds at most; further ones are not offered. The
// module's providers offer 7 rates x 2 channel counts and at most a few dozen
// codecs.
inline constexpr std::int32_t DialogMaxProviders = 64;
inline constexpr std::int32_t DialogMaxRates = 64;
inline constexpr std::int32_t DialogMaxCodecs = 64;
inline constexpr std::uint32_t DialogTextBytes = 128;

// What the host asked for. `wantedRate` DialogAnyRate lists the rates the
// provider enumerates; `wantedChannels` 1, 2 or DialogEitherChannels.
struct DialogRequest {
  WAVEFORMATEX source{};
  std::int32_t wantedRate = DialogAnyRate;
  std::int32_t wantedChannels = DialogEitherChannels;
  ConfigCallback callback = nullptr;
  CallbackUser user = 0;
};

// A rate entry: one (rate, channel count) of the current provider. The key
// holds the rate's low 16 bits and the channel index above them.
struct RateChoice {
  std::int32_t key = 0;
  std::int32_t rate = 0;
  bool stereo = false;
};

// A codec entry: the provider's description and its enumerated record.
struct CodecChoice {
  char text[DialogTextBytes] = {};
  FormatRecord record{};
};

struct DialogChoices {
  DialogRequest request;
  StreamProvider* providers[DialogMaxProviders] = {};
  std::int32_t providerCount = 0;
  StreamProvider* provider = nullptr;  // the chosen one; null until chosen
  RateChoice rates[DialogMaxRates];
  std::int32_t rateCount = 0;
  std::int32_t rateKey = 0;  // of the chosen rate
  CodecChoice codecs[DialogMaxCodecs];
  std::int32_t codecCount = 0;
};

// Takes the providers `source` lists, in order, skipping null ones.
void list_providers(DialogChoices& choices, const ConfigDialogSource& source);

// Chooses provider `index`: lists its rates (the enumerated ones, or the
// wanted rate in the wanted channel counts) and no codecs. False, changing
// nothing, for an index outside the providers.
bool choose_provider(DialogChoices& choices, std::int32_t index);

// Chooses rate `index` of the current provider: lists the codecs it
// enumerates at that rate and channel count. False, with no codecs, for an
// index outside the rates.
bool choose_rate(DialogChoices& choices, std::int32_t index);

void clear_codecs(DialogChoices& choices);

// What confirming codec `index` hands to the host: `block` (zeroed, then the
// record under the current provider's identifier) and the PCM: the host's
// source format when that is PCM, else 16-bit PCM at the chosen rate and
// channel count. False for an index outside the codecs.
bool confirmation(const DialogChoices& choices, std::int32_t index, FormatBlock& block, WAVEFORMATEX& pcm);
