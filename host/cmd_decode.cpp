// Interim: this command arrives with the part of the module it drives.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "commands.h"

void add_decode_command(CLI::App& app, HostOptions& options) {
  CLI::App* command = app.add_subcommand("decode", "(not available yet)");
  command->allow_extras();
  command->callback([&options] {
    std::fprintf(stderr, "sfhost: decode: not available yet\n");
    options.exitStatus = exit_failure;
  });
}
