// sfhost codecs: the codecs each provider writes, in the provider's order,
// with the names -c takes and the provider's own description of each.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "module_loader.h"
#include "names.h"
#include "provider_codecs.h"
#include "sfplug/stream_provider.h"

namespace {

struct CodecLine {
  std::uint32_t providerId;
  std::string provider;
  ProviderCodec codec;
};

void print_json(const std::vector<CodecLine>& lines) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const CodecLine& line : lines) {
    array.push_back({{"providerId", line.providerId},
                     {"name", line.codec.name},
                     {"dataFormat", line.codec.dataFormat},
                     {"description", line.codec.description}});
  }
  // A module's texts may hold any bytes: one JSON cannot hold shows as U+FFFD.
  std::printf("%s\n", array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

// One line per codec, the columns aligned: provider, name, code, description.
void print_lines(const std::vector<CodecLine>& lines) {
  std::size_t providerWidth = 0, nameWidth = 0;
  for (const CodecLine& line : lines) {
    providerWidth = std::max(providerWidth, line.provider.size());
    nameWidth = std::max(nameWidth, line.codec.name.size());
  }
  for (const CodecLine& line : lines) {
    std::printf("%-*s  %-*s  %2d  %s\n", static_cast<int>(providerWidth), line.provider.c_str(),
                static_cast<int>(nameWidth), line.codec.name.c_str(), line.codec.dataFormat,
                line.codec.description.c_str());
  }
}

int run_codecs(const HostOptions& options, const std::string& providerText, bool json) {
  ModuleLoader module;
  if (!load_module(module, options.modulePath)) return exit_failure;
  std::optional<ProviderRange> range = providers_named(module, providerText, "codecs");
  if (!range) return exit_usage;
  std::vector<CodecLine> lines;
  for (std::uint32_t i = range->first; i < range->last; ++i) {
    StreamProvider* provider = module.provider(i);
    if (provider == nullptr) continue;
    for (const ProviderCodec& codec : provider_codecs(*provider))
      lines.push_back({provider->GetId(), provider_name(*provider), codec});
  }
  if (json)
    print_json(lines);
  else
    print_lines(lines);
  return exit_ok;
}

}  // namespace

void add_codecs_command(CLI::App& app, HostOptions& options) {
  CLI::App* command = app.add_subcommand("codecs", "List the codecs each provider writes, in its order");
  auto providerText = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command->add_option("-p,--provider", *providerText, "Provider: index 0-3 or aiff, sun, ircam, nist");
  command->add_flag("--json", *json, "Print a JSON array");
  command->callback(
      [&options, providerText, json] { options.exitStatus = run_codecs(options, *providerText, *json); });
}
