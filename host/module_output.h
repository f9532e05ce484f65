// What the module prints while the host calls into it. The sound-file library
// writes its reports to standard error and its notes to standard output; a
// command whose standard output carries JSON or PCM keeps both away from its
// own output and, when a call fails, passes the report on as the reason.
#pragma once

#include <cstdio>
#include <string>

class ModuleOutputCapture {
 public:
  // From here on, standard output and standard error go to a temporary file.
  ModuleOutputCapture();
  // Puts both streams back.
  ~ModuleOutputCapture();
  ModuleOutputCapture(const ModuleOutputCapture&) = delete;
  ModuleOutputCapture& operator=(const ModuleOutputCapture&) = delete;

  // The first line of what was printed so far, without the library's
  // location trailer; empty when nothing was printed.
  std::string firstLine();

 private:
  std::FILE* file_ = nullptr;
  int savedOut_ = -1;
  int savedErr_ = -1;
};
