// sfhost's command line itself: --help on every command, and usage errors
// that end with status 2 and the command's usage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/bytes.h"

namespace {

struct HostRun {
  int status = -1;
  std::string out;     // standard output
  std::string errors;  // standard error
};

HostRun sfhost(const std::string& arguments) {
  fixture::TempDir dir;
  std::string errorsPath = dir.file("stderr.txt");
  HostRun run;
  run.out = fixture::capture_command(
      std::string(SFHOST_PATH) + " " + arguments + " </dev/null 2>'" + errorsPath + "'", &run.status);
  std::vector<std::uint8_t> text = fixture::read_file(errorsPath);
  run.errors.assign(text.begin(), text.end());
  return run;
}

const char* const commands[] = {"providers", "formats", "codecs", "info",  "decode",
                                "encode",    "convert", "probe",  "choose"};

TEST(HostUsage, HelpOnEveryCommand) {
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    HostRun run = sfhost(std::string(command) + " --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(std::string("Usage: ")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(command), std::string::npos) << run.out;
  }
}

TEST(HostUsage, UsageErrorsShowTheCommandsUsage) {
  struct {
    const char* arguments;
    const char* usage;  // what the usage line names
  } cases[] = {
      {"", "COMMAND"},
      {"providers --nosuch", "providers"},
      {"formats -p", "formats"},
      {"info", "info"},
      {"decode", "decode"},
      {"encode -p aiff -c bshort -r 8000 -o x.aif", "encode"},
      {"encode -p aiff -c bshort -r 8000 -n 2 --bits 12 -o x.aif", "encode"},
      {"convert in.aif", "convert"},
      {"probe", "probe"},
      {"choose --channels 3", "choose"},
      {"choose --rate 0", "choose"},
      // Values the command line takes but the command cannot use.
      {"formats -p wav", "formats"},
      {"encode -p nosuch -c bshort -r 8000 -n 2 -o x.aif", "encode"},
      {"encode -p aiff -c nosuch -r 8000 -n 2 -o x.aif", "encode"},
      {"encode -p aiff -c bshort -r 8000 -n 0 -o x.aif", "encode"},
      {"encode -p aiff -c bshort -r 0 -n 2 -o x.aif", "encode"},
      {"codecs -p wav", "codecs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    HostRun run = sfhost(c.arguments);
    EXPECT_EQ(run.status, 2);
    std::size_t usage = run.errors.find("Usage: ");
    ASSERT_NE(usage, std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.usage, usage), std::string::npos) << run.errors;
    // The usage line and a hint, not the whole help.
    EXPECT_NE(run.errors.find("--help' for more."), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Options:"), std::string::npos) << run.errors;
    EXPECT_EQ(run.out, "");
  }
}

TEST(HostUsage, UnknownCommandIsNamedWithTheList) {
  for (const char* arguments : {"nosuch", "--module x.so nosuch --json", "-"}) {
    SCOPED_TRACE(arguments);
    HostRun run = sfhost(arguments);
    EXPECT_EQ(run.status, 2);
    std::string named = arguments[0] == '-' && arguments[1] == '\0' ? "-" : "nosuch";
    EXPECT_NE(run.errors.find("unknown command: " + named + "\n"), std::string::npos) << run.errors;
    for (const char* command : commands) EXPECT_NE(run.errors.find(command), std::string::npos) << command;
  }
}

TEST(HostUsage, VersionPrintsAndSucceeds) {
  HostRun run = sfhost("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("sfhost ", 0), 0u) << run.out;
  EXPECT_EQ(fixture::lines_of(run.out).size(), 1u) << run.out;
}

// Output that cannot be written makes the command fail, whichever command
// printed it; the same commands succeed when their output goes out.
TEST(HostUsage, OutputThatCannotBeWrittenFails) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (const char* arguments : {"providers --json", "codecs", "formats -p nist", "--version"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(sfhost(arguments).status, 0);
    HostRun run = sfhost(std::string(arguments) + " >/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("cannot write standard output"), std::string::npos) << run.errors;
  }
}

}  // namespace
