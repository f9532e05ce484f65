#include "format_dialog.h"

#include <cstdio>
#include <cstring>

#include "io/data_format.h"
#include "module_loader.h"
#include "sfplug/stream_provider.h"

namespace {

std::int32_t keep_choice(CallbackUser user, const WAVEFORMATEX* pcm, const FormatBlock* block) {
  auto* chosen = reinterpret_cast<ChosenFormat*>(user);
  std::memcpy(&chosen->pcm, pcm, sizeof chosen->pcm);
  std::memcpy(&chosen->block, block, sizeof chosen->block);
  return 0;
}

StreamProvider* provider_of(const ModuleLoader& module, std::uint32_t providerId) {
  for (std::uint32_t i = 0; i < module.providerCount(); ++i) {
    StreamProvider* provider = module.provider(i);
    if (provider != nullptr && provider->GetId() == providerId) return provider;
  }
  return nullptr;
}

}  // namespace

bool choose_format(const ModuleLoader& module, std::uint32_t wantedRate, std::uint32_t wantedChannels,
                   ChosenFormat& chosen) {
  StreamProvider* provider = module.provider(0);
  if (provider == nullptr) return false;
  ResultCode result = provider->ShowConfigDialog(nullptr, nullptr, nullptr, wantedRate, wantedChannels,
                                                 keep_choice, reinterpret_cast<CallbackUser>(&chosen));
  return result == ResultOk;
}

std::string choice_text(const ModuleLoader& module, const ChosenFormat& chosen) {
  StreamProvider* provider = provider_of(module, chosen.block.record.providerId);
  char text[128] = "";
  std::uint32_t rate = 0;
  std::uint32_t secondRate = 0;
  std::int32_t channelIndex = 0;
  if (provider == nullptr || provider->DescribeFormat(&chosen.block.record, text, sizeof text, &rate,
                                                      &secondRate, &channelIndex) != ResultOk) {
    return std::string();
  }
  return text;
}

std::string describe_choice(const ModuleLoader& module, const ChosenFormat& chosen) {
  const FormatRecord& record = chosen.block.record;
  StreamProvider* provider = provider_of(module, record.providerId);
  char name[128] = "?";
  if (provider != nullptr) provider->GetName(name, sizeof name);
  const char* codec = mus_data_format_short_name(record.dataFormat);
  char lines[1024];
  std::snprintf(lines, sizeof lines,
                "provider: %s\nproviderId: 0x%08X\ncodec: %s (%d)\nrate: %u\nchannels: %u\ndescription: %s\n",
                name, static_cast<unsigned>(record.providerId), codec != nullptr ? codec : "?",
                record.dataFormat, static_cast<unsigned>(record.waveFormat.nSamplesPerSec),
                static_cast<unsigned>(record.waveFormat.nChannels), choice_text(module, chosen).c_str());
  return lines;
}
