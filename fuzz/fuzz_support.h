// What the fuzz targets and the scenarios they share with their replays under
// CTest have in common: the four providers in registry order, the file each
// input is written to, and the header reader's notes sent nowhere.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "errors/errors.h"
#include "providers/aiff_aifc_provider.h"
#include "providers/header_type_provider.h"

namespace fuzz_support {

// Made on first use and kept for the process.
inline std::vector<std::unique_ptr<StreamProvider>>& providers() {
  static std::vector<std::unique_ptr<StreamProvider>> all = [] {
    std::vector<std::unique_ptr<StreamProvider>> made;
    made.push_back(std::make_unique<AiffAifcProvider>());
    made.emplace_back(make_sun_provider());
    made.emplace_back(make_ircam_provider());
    made.emplace_back(make_nist_provider());
    return made;
  }();
  return all;
}

// The folder of the targets' scratch files: $TMPDIR, else /tmp. A folder in
// memory (TMPDIR=/dev/shm) keeps the fuzzers off the disk.
inline std::string scratch_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file of the target's own in the scratch folder ("<tag>-XXXXXX"),
// rewritten with every input.
class InputFile {
 public:
  explicit InputFile(const char* tag) {
    std::string pattern = scratch_folder() + "/" + tag + "-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    path_ = pattern;
  }

  const std::string& path() const { return path_; }

  bool write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
  }

 private:
  std::string path_;
};

// The header reader's notes come thousands a second: sent to /dev/null,
// once per process.
inline void silence_messages() {
  static bool silenced = [] {
    mus_set_message_stream(std::fopen("/dev/null", "w"));
    return true;
  }();
  (void)silenced;
}

}  // namespace fuzz_support
