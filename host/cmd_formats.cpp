// sfhost formats: the unfiltered enumeration of one provider, or of all, with
// each format's description.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "module_loader.h"
#include "names.h"
#include "sfplug/stream_provider.h"

namespace {

std::int32_t keep_record(CallbackUser user, const FormatBlock* block) {
  reinterpret_cast<std::vector<FormatRecord>*>(user)->push_back(block->record);
  return 0;
}

struct FormatLine {
  FormatRecord record;
  std::string description;
};

void collect_formats(StreamProvider& provider, std::vector<FormatLine>& lines) {
  std::vector<FormatRecord> records;
  if (provider.EnumerateFormats(nullptr, keep_record, reinterpret_cast<CallbackUser>(&records)) != ResultOk)
    return;
  for (const FormatRecord& record : records) {
    char text[256] = {};
    std::uint32_t rate = 0, secondRate = 0;
    std::int32_t channelIndex = 0;
    provider.DescribeFormat(&record, text, sizeof text, &rate, &secondRate, &channelIndex);
    lines.push_back({record, text});
  }
}

void print_json(const std::vector<FormatLine>& lines) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const FormatLine& line : lines) {
    array.push_back({{"providerId", line.record.providerId},
                     {"channels", line.record.waveFormat.nChannels},
                     {"rate", line.record.waveFormat.nSamplesPerSec},
                     {"dataFormat", line.record.dataFormat},
                     {"description", line.description}});
  }
  // A module's texts may hold any bytes: one JSON cannot hold shows as U+FFFD.
  std::printf("%s\n", array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

int run_formats(const HostOptions& options, const std::string& providerText, bool json) {
  ModuleLoader module;
  if (!load_module(module, options.modulePath)) return exit_failure;
  std::optional<ProviderRange> range = providers_named(module, providerText, "formats");
  if (!range) return exit_usage;
  std::vector<FormatLine> lines;
  for (std::uint32_t i = range->first; i < range->last; ++i) {
    if (StreamProvider* provider = module.provider(i)) collect_formats(*provider, lines);
  }
  if (json) {
    print_json(lines);
  } else {
    for (const FormatLine& line : lines) std::printf("%s\n", line.description.c_str());
  }
  return exit_ok;
}

}  // namespace

void add_formats_command(CLI::App& app, HostOptions& options) {
  CLI::App* command =
      app.add_subcommand("formats", "List the formats a provider offers, with their descriptions");
  auto providerText = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  command->add_option("-p,--provider", *providerText, "Provider: index 0-3 or aiff, sun, ircam, nist");
  command->add_flag("--json", *json, "Print a JSON array");
  command->callback(
      [&options, providerText, json] { options.exitStatus = run_formats(options, *providerText, *json); });
}
