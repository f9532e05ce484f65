// Interim: this command arrives with the part of the module it drives.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "commands.h"

void add_formats_command(CLI::App& app, HostOptions& options) {
  CLI::App* command = app.add_subcommand("formats", "(not available yet)");
  command->allow_extras();
  command->callback([&options] {
    std::fprintf(stderr, "sfhost: formats: not available yet\n");
    options.exitStatus = exit_failure;
  });
}
