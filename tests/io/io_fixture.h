// Helpers shared by the sample I/O tests: a recorder of error reports, a
// registered descriptor on a file made in the test, and a recorder of the
// sizes of the operating-system transfers.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include "errors/errors.h"
#include "io/io.h"
#include "io/os_calls.h"
#include "support/bytes.h"

namespace iotest {

// Catches every report while alive (nothing reaches standard error).
class ErrorRecorder {
 public:
  ErrorRecorder() {
    clear();
    previous_ = mus_set_error_handler(record);
  }
  ~ErrorRecorder() { mus_set_error_handler(previous_); }
  ErrorRecorder(const ErrorRecorder&) = delete;
  ErrorRecorder& operator=(const ErrorRecorder&) = delete;

  int count() const { return static_cast<int>(codes().size()); }
  int lastCode() const { return codes().empty() ? 0 : codes().back(); }
  std::string lastText() const { return texts().empty() ? std::string() : texts().back(); }

  static void clear() {
    codes().clear();
    texts().clear();
  }

 private:
  static int record(int code, const char* text) {
    codes().push_back(code);
    texts().push_back(text);
    return 0;
  }
  static std::vector<int>& codes() {
    static std::vector<int> list;
    return list;
  }
  static std::vector<std::string>& texts() {
    static std::vector<std::string> list;
    return list;
  }
  mus_error_handler_t previous_ = nullptr;
};

// The report text with the line number of its trailer replaced by N, so tests
// compare whole messages without depending on source lines.
inline std::string without_line(const std::string& text) {
  std::string::size_type open = text.rfind("[io[");
  if (open == std::string::npos) return text;
  std::string::size_type close = text.find(']', open + 4);
  if (close == std::string::npos) return text;
  return text.substr(0, open + 4) + "N" + text.substr(close);
}

// A file holding `bytes`, opened (read-only unless `forWrite`) and registered
// with `format`, data at offset `dataLocation`; closed with the object.
class SoundFile {
 public:
  SoundFile(const fixture::TempDir& dir, const fixture::Bytes& bytes, int format, int chans = 1,
            int dataLocation = 0, const std::string& name = "sound.raw", bool forWrite = false) {
    path_ = dir.write(name, bytes);
    descriptor_ = forWrite ? mus_file_reopen_write(path_.c_str()) : mus_file_open_read(path_.c_str());
    if (descriptor_ >= 0) {
      mus_file_register(descriptor_, path_.c_str(), format, mus_data_format_bytes_per_sample(format),
                        dataLocation, chans, 10);
      if (!forWrite) lseek(descriptor_, dataLocation, SEEK_SET);
    }
  }
  ~SoundFile() {
    if (descriptor_ >= 0) mus_file_close(descriptor_);
  }
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  int fd() const { return descriptor_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int descriptor_ = -1;
};

// Records the size of every read and write request made by the sample
// transfers, passing them on to the operating system.
class TransferSizes {
 public:
  TransferSizes() {
    reads().clear();
    writes().clear();
    previousRead_ = mus_set_read_function(countingRead);
    previousWrite_ = mus_set_write_function(countingWrite);
  }
  ~TransferSizes() {
    mus_set_read_function(previousRead_);
    mus_set_write_function(previousWrite_);
  }
  TransferSizes(const TransferSizes&) = delete;
  TransferSizes& operator=(const TransferSizes&) = delete;

  static std::vector<std::size_t>& reads() {
    static std::vector<std::size_t> list;
    return list;
  }
  static std::vector<std::size_t>& writes() {
    static std::vector<std::size_t> list;
    return list;
  }

 private:
  static ssize_t countingRead(int descriptor, void* bytes, std::size_t count) {
    reads().push_back(count);
    return ::read(descriptor, bytes, count);
  }
  static ssize_t countingWrite(int descriptor, const void* bytes, std::size_t count) {
    writes().push_back(count);
    return ::write(descriptor, bytes, count);
  }
  mus_read_function_t previousRead_ = nullptr;
  mus_write_function_t previousWrite_ = nullptr;
};

}  // namespace iotest
