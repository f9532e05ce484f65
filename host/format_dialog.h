// The module's configuration dialog as sfhost uses it: the modal box to pick
// one format, and the text of a chosen record.
#pragma once

#include <cstdint>
#include <string>

#include "sfplug/records.h"

class ModuleLoader;

// A confirmed choice: the record and the PCM format the dialog handed back.
struct ChosenFormat {
  FormatBlock block{};
  WAVEFORMATEX pcm{};
};

// The value that asks the dialog for any rate or either channel count.
inline constexpr std::uint32_t dialog_any = 0xFFFFFFFF;

// What the box shows first instead of its own first entries: a provider and
// one of its codecs. An entry the box does not list is left as the box chose.
struct Preselection {
  std::uint32_t providerId = 0;
  int dataFormat = 0;
};

// Runs the modal "Select codec format..." box; true with the choice when it
// was confirmed, false when it was cancelled, closed or could not be shown.
// With `preselect`, the box opens on that provider and codec.
bool choose_format(const ModuleLoader& module, std::uint32_t wantedRate, std::uint32_t wantedChannels,
                   ChosenFormat& chosen, const Preselection* preselect = nullptr);

// The chosen record as lines of "key: value": provider, codec, rate,
// channels and the provider's description of the record.
std::string describe_choice(const ModuleLoader& module, const ChosenFormat& chosen);
// The provider's one-line description of the record ("Sun Stereo 44100 mu-Law").
std::string choice_text(const ModuleLoader& module, const ChosenFormat& chosen);
