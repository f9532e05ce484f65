// sfhost providers: the module's providers in registry order.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "module_loader.h"
#include "names.h"
#include "sfplug/stream_provider.h"

namespace {

struct ProviderLine {
  std::uint32_t index;
  std::uint32_t providerId;
  std::string name;
  std::string extension;
  std::string description;
};

ProviderLine describe_provider(std::uint32_t index, StreamProvider& provider) {
  ExtensionInfo info{};
  info.size = sizeof info;
  ProviderLine line{index, provider.GetId(), provider_name(provider), "", ""};
  if (provider.GetExtensionInfo(0, &info) == ResultOk) {
    line.extension.assign(info.extension, strnlen(info.extension, sizeof info.extension));
    line.description.assign(info.description, strnlen(info.description, sizeof info.description));
  }
  return line;
}

void print_lines(const std::vector<ProviderLine>& lines) {
  for (const ProviderLine& line : lines) {
    std::printf("%u  0x%08X  %-10s %-5s %s\n", line.index, line.providerId, line.name.c_str(),
                line.extension.c_str(), line.description.c_str());
  }
}

void print_json(const std::vector<ProviderLine>& lines) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const ProviderLine& line : lines) {
    array.push_back({{"index", line.index},
                     {"providerId", line.providerId},
                     {"name", line.name},
                     {"extension", line.extension},
                     {"description", line.description}});
  }
  // A module's texts may hold any bytes: one JSON cannot hold shows as U+FFFD.
  std::printf("%s\n", array.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
}

int run_providers(const HostOptions& options, bool json) {
  ModuleLoader module;
  if (!load_module(module, options.modulePath)) return exit_failure;
  std::vector<ProviderLine> lines;
  for (std::uint32_t i = 0; i < module.providerCount(); ++i) {
    if (StreamProvider* provider = module.provider(i)) lines.push_back(describe_provider(i, *provider));
  }
  if (json) {
    print_json(lines);
  } else {
    print_lines(lines);
  }
  return exit_ok;
}

}  // namespace

void add_providers_command(CLI::App& app, HostOptions& options) {
  CLI::App* command = app.add_subcommand("providers", "List the module's providers in registry order");
  auto json = std::make_shared<bool>(false);
  command->add_flag("--json", *json, "Print a JSON array");
  command->callback([&options, json] { options.exitStatus = run_providers(options, *json); });
}
