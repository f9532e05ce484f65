// Interim: this command arrives with the part of the module it drives.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "commands.h"

void add_info_command(CLI::App& app, HostOptions& options) {
  CLI::App* command = app.add_subcommand("info", "(not available yet)");
  command->allow_extras();
  command->callback([&options] {
    std::fprintf(stderr, "sfhost: info: not available yet\n");
    options.exitStatus = exit_failure;
  });
}
