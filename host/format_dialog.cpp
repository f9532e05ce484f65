#include "format_dialog.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "module_loader.h"
#include "names.h"
#include "platform/dialog/dialog_layer.h"
#include "platform/dialog/terminal_front_end.h"
#include "provider_codecs.h"
#include "sfplug/data_formats.h"
#include "sfplug/stream_provider.h"

namespace {

// The list controls of the box, by the identifiers its template gives them.
constexpr int provider_list_id = 1000;
constexpr int codec_list_id = 1003;

StreamProvider* provider_of(const ModuleLoader& module, std::uint32_t providerId) {
  for (std::uint32_t i = 0; i < module.providerCount(); ++i) {
    StreamProvider* provider = module.provider(i);
    if (provider != nullptr && provider->GetId() == providerId) return provider;
  }
  return nullptr;
}

int entry_index(HWND list, const std::string& text) {
  std::vector<std::string> texts = sfdialog::list_texts(list);
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i] == text) return static_cast<int>(i);
  return -1;
}

// The source of the box's input, with the wanted entries picked as a user
// would pick them before the first input is delivered; everything else is
// the source the box would have run with.
class PreselectingSource : public sfdialog::EventSource {
 public:
  PreselectingSource(const ModuleLoader& module, const Preselection& preselect, sfdialog::EventSource& inner)
      : module_(module), preselect_(preselect), inner_(inner) {}

  bool open() override { return inner_.open(); }
  bool deliver(HWND dialog) override {
    if (!done_) {
      done_ = true;
      select(dialog);
    }
    return inner_.deliver(dialog);
  }
  void close() override { inner_.close(); }

 private:
  void select(HWND dialog) {
    StreamProvider* provider = provider_of(module_, preselect_.providerId);
    HWND providers = GetDlgItem(dialog, provider_list_id);
    HWND codecs = GetDlgItem(dialog, codec_list_id);
    if (provider == nullptr || providers == nullptr || codecs == nullptr) return;
    int providerIndex = entry_index(providers, provider_name(*provider));
    if (providerIndex < 0) return;
    if (providerIndex != sfdialog::list_selection(providers)) sfdialog::user_select(providers, providerIndex);
    // Each codec entry is "<provider> <Mono|Stereo> <rate> <codec phrase>":
    // the wanted one has the shown entry's first three words and its own phrase.
    std::vector<std::string> texts = sfdialog::list_texts(codecs);
    int shown = sfdialog::list_selection(codecs);
    if (shown < 0 || static_cast<std::size_t>(shown) >= texts.size()) return;
    const std::string& current = texts[static_cast<std::size_t>(shown)];
    std::size_t prefixLength = 0;
    for (int words = 0; words < 3; ++words) {
      std::size_t blank = current.find(' ', prefixLength);
      if (blank == std::string::npos) return;
      prefixLength = blank + 1;
    }
    FormatRecord record{};
    record.providerId = preselect_.providerId;
    record.waveFormat.wFormatTag = 1;
    record.waveFormat.nChannels = 1;
    record.waveFormat.nSamplesPerSec = 8000;
    record.waveFormat.wBitsPerSample = 16;
    record.dataFormat = preselect_.dataFormat;
    std::string phrase = codec_phrase(*provider, record);
    if (phrase.empty()) return;
    int codecIndex = entry_index(codecs, current.substr(0, prefixLength) + phrase);
    if (codecIndex >= 0 && codecIndex != shown) sfdialog::user_select(codecs, codecIndex);
  }

  const ModuleLoader& module_;
  Preselection preselect_;
  sfdialog::EventSource& inner_;
  bool done_ = false;
};

std::int32_t keep_choice(CallbackUser user, const WAVEFORMATEX* pcm, const FormatBlock* block) {
  auto* chosen = reinterpret_cast<ChosenFormat*>(user);
  std::memcpy(&chosen->pcm, pcm, sizeof chosen->pcm);
  std::memcpy(&chosen->block, block, sizeof chosen->block);
  return 0;
}

}  // namespace

bool choose_format(const ModuleLoader& module, std::uint32_t wantedRate, std::uint32_t wantedChannels,
                   ChosenFormat& chosen, const Preselection* preselect) {
  StreamProvider* provider = module.provider(0);
  if (provider == nullptr) return false;
  std::unique_ptr<PreselectingSource> preselecting;
  std::unique_ptr<sfdialog::ScopedEventSource> installed;
  sfdialog::EventSource* inner =
      sfdialog::event_source() != nullptr ? sfdialog::event_source() : &sfdialog::terminal_event_source();
  if (preselect != nullptr) {
    preselecting = std::make_unique<PreselectingSource>(module, *preselect, *inner);
    installed = std::make_unique<sfdialog::ScopedEventSource>(*preselecting);
  }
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
  const DataFormatCode* entry = data_format_entry(record.dataFormat);
  const char* codec = entry != nullptr ? entry->name.data() : nullptr;
  char lines[1024];
  std::snprintf(lines, sizeof lines,
                "provider: %s\nproviderId: 0x%08X\ncodec: %s (%d)\nrate: %u\nchannels: %u\ndescription: %s\n",
                name, static_cast<unsigned>(record.providerId), codec != nullptr ? codec : "?",
                record.dataFormat, static_cast<unsigned>(record.waveFormat.nSamplesPerSec),
                static_cast<unsigned>(record.waveFormat.nChannels), choice_text(module, chosen).c_str());
  return lines;
}
