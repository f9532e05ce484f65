// sfhost: drives the module's providers and streams from the shell.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>

#include "commands.h"

int main(int argc, char** argv) {
  // A write beyond a file-size limit raises SIGXFSZ, which would end the
  // process before the module could report the failed write and finish the
  // header for what the file holds. Ignored, the write fails with EFBIG like
  // one to a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"sfhost: a host for the sfplug sound-file module"};
  app.require_subcommand(1);
  // A usage error shows what was wrong and the usage of the command it was in.
  app.failure_message(CLI::FailureMessage::help);
  HostOptions options;
  app.add_option("--module", options.modulePath, "Path of the module (default: libsfplug.so next to sfhost)");

  add_providers_command(app, options);
  add_formats_command(app, options);
  add_info_command(app, options);
  add_decode_command(app, options);
  add_encode_command(app, options);
  add_convert_command(app, options);
  add_probe_command(app, options);
  add_choose_command(app, options);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? exit_ok : exit_usage;
  }
  if (options.exitStatus == exit_usage) {
    // The command has said which value it cannot use; its usage follows.
    std::fputs(app.help().c_str(), stderr);
  }
  return options.exitStatus;
}
