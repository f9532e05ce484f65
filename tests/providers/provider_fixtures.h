// The four providers as the registry makes them, and helpers to collect what
// they enumerate.
#pragma once

#include <memory>
#include <vector>

#include "providers/aiff_aifc_provider.h"
#include "providers/header_type_provider.h"
#include "sfplug/records.h"
#include "support/pcm.h"

namespace provider_test {

inline std::unique_ptr<StreamProvider> make_provider(int registryIndex) {
  switch (registryIndex) {
    case 0:
      return std::make_unique<AiffAifcProvider>();
    case 1:
      return std::unique_ptr<StreamProvider>(make_sun_provider());
    case 2:
      return std::unique_ptr<StreamProvider>(make_ircam_provider());
    default:
      return std::unique_ptr<StreamProvider>(make_nist_provider());
  }
}

inline WAVEFORMATEX pcm(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits = 16,
                        std::uint16_t cbSize = 0, std::uint16_t tag = WAVE_FORMAT_PCM) {
  std::uint16_t blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
  return WAVEFORMATEX{tag, channels, rate, rate * blockAlign, blockAlign, bits, cbSize};
}

// A record as the enumeration makes it (cbSize 18, width fields 0).
inline FormatRecord record(std::uint32_t providerId, std::uint16_t channels, std::uint32_t rate,
                           std::int32_t dataFormat) {
  return fixture::format_record(providerId, channels, rate, dataFormat);
}

// Every block received, kept whole so that the zeroed tail can be checked.
struct Collected {
  std::vector<FormatBlock> blocks;
};

inline std::int32_t collect(CallbackUser user, const FormatBlock* block) {
  reinterpret_cast<Collected*>(user)->blocks.push_back(*block);
  return 1;  // ignored by the provider
}

inline CallbackUser user_of(Collected& collected) { return reinterpret_cast<CallbackUser>(&collected); }

}  // namespace provider_test
