#include "names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "module_loader.h"
#include "sfplug/data_formats.h"
#include "sfplug/records.h"
#include "sfplug/stream_provider.h"

namespace {

struct Alias {
  const char* name;
  std::uint32_t providerId;
};

constexpr Alias ProviderAliases[] = {
    {"aiff", AiffAifcProviderId},
    {"aifc", AiffAifcProviderId},
    {"aiff/aifc", AiffAifcProviderId},
    {"sun", HeaderTypeProviderIdBase + 0},
    {"au", HeaderTypeProviderIdBase + 0},
    {"next", HeaderTypeProviderIdBase + 0},
    {"ircam", HeaderTypeProviderIdBase + 14},
    {"nist", HeaderTypeProviderIdBase + 4},
};

constexpr Alias ExtensionProviders[] = {
    {"aif", AiffAifcProviderId},           {"aiff", AiffAifcProviderId},
    {"aifc", AiffAifcProviderId},          {"au", HeaderTypeProviderIdBase + 0},
    {"snd", HeaderTypeProviderIdBase + 0}, {"irc", HeaderTypeProviderIdBase + 14},
    {"sf", HeaderTypeProviderIdBase + 14}, {"nist", HeaderTypeProviderIdBase + 4},
    {"sph", HeaderTypeProviderIdBase + 4},
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::optional<std::uint32_t> parse_number(const std::string& text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> index_of_id(const ModuleLoader& module, std::uint32_t providerId) {
  for (std::uint32_t i = 0; i < module.providerCount(); ++i) {
    StreamProvider* provider = module.provider(i);
    if (provider != nullptr && provider->GetId() == providerId) return i;
  }
  return std::nullopt;
}

template <std::size_t N>
std::optional<std::uint32_t> index_of_alias(const ModuleLoader& module, const Alias (&table)[N],
                                            const std::string& key) {
  for (const Alias& alias : table)
    if (key == alias.name) return index_of_id(module, alias.providerId);
  return std::nullopt;
}

}  // namespace

std::string provider_name(StreamProvider& provider) {
  char name[128] = {};
  if (provider.GetName(name, sizeof name) != ResultOk) return std::string();
  return name;
}

std::optional<std::uint32_t> find_provider(const ModuleLoader& module, const std::string& text) {
  if (std::optional<std::uint32_t> index = parse_number(text)) {
    if (*index < module.providerCount()) return index;
    return std::nullopt;
  }
  std::string key = lower(text);
  if (std::optional<std::uint32_t> index = index_of_alias(module, ProviderAliases, key)) return index;
  for (std::uint32_t i = 0; i < module.providerCount(); ++i) {
    StreamProvider* provider = module.provider(i);
    if (provider != nullptr && lower(provider_name(*provider)) == key) return i;
  }
  return std::nullopt;
}

std::optional<ProviderRange> providers_named(const ModuleLoader& module, const std::string& text,
                                             const char* command) {
  if (text.empty()) return ProviderRange{0, module.providerCount()};
  std::optional<std::uint32_t> index = find_provider(module, text);
  if (!index) {
    std::fprintf(stderr, "sfhost: %s: unknown provider '%s' (an index 0-%u or aiff, sun, ircam, nist)\n",
                 command, text.c_str(), module.providerCount() == 0 ? 0 : module.providerCount() - 1);
    return std::nullopt;
  }
  return ProviderRange{*index, *index + 1};
}

std::optional<std::uint32_t> find_provider_for_path(const ModuleLoader& module, const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return index_of_alias(module, ExtensionProviders, lower(path.substr(dot + 1)));
}

std::optional<int> parse_codec(const std::string& text) {
  if (std::optional<std::uint32_t> code = parse_number(text)) {
    if (data_format_entry(static_cast<std::int32_t>(*code)) != nullptr) return static_cast<int>(*code);
    return std::nullopt;
  }
  return data_format_code(lower(text));
}
