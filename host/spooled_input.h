// A FILE argument of "-": standard input copied to a temporary file, since
// the module opens sound files by path and reads their headers with seeks.
// The file is removed when the object goes.
#pragma once

#include <string>

class SpooledInput {
 public:
  SpooledInput() = default;
  ~SpooledInput();
  SpooledInput(const SpooledInput&) = delete;
  SpooledInput& operator=(const SpooledInput&) = delete;

  // For "-": copies standard input to a new temporary file (once; a second
  // call answers the same file). Any other path is taken as it is. False with
  // a one-line `reason` when the copy could not be made.
  bool open(const std::string& argument, std::string& reason);

  // What to open: the temporary file for "-", otherwise the argument.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string spooled_;  // the temporary file, when there is one
};

inline bool is_standard_input(const std::string& argument) { return argument == "-"; }
