// The command line as users meet it: the usage line of each command, the
// message for a usage error, and the look-up of the command named on it.
#pragma once

#include <string>

// The command named on the command line: the first argument that is not an
// option of sfhost itself (--module takes the one after it). Empty when
// there is none.
std::string named_command(int argc, char** argv);

// True when `name` is one of sfhost's commands.
bool is_command(const std::string& name);

// "Usage: sfhost ..." for `command` (or for sfhost itself when it is empty or
// unknown), then the hint to --help; each line ends with a line break.
std::string usage_text(const std::string& command);

// The commands, as "providers, formats, ...".
std::string command_list();
