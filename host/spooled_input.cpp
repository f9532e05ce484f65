#include "spooled_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string temporary_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies standard input to `fd` until its end; false with errno set otherwise.
bool copy_standard_input(int fd) {
  std::vector<char> block(65536);
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!write_all(fd, block.data(), static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

SpooledInput::~SpooledInput() {
  if (!spooled_.empty()) ::unlink(spooled_.c_str());
}

bool SpooledInput::open(const std::string& argument, std::string& reason) {
  if (!is_standard_input(argument)) {
    path_ = argument;
    return true;
  }
  if (!spooled_.empty()) {
    path_ = spooled_;
    return true;
  }
  std::string name = temporary_directory() + "/sfhost-stdin-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    reason = std::string("cannot make a temporary file for standard input: ") + std::strerror(errno);
    return false;
  }
  spooled_ = buffer.data();
  bool copied = copy_standard_input(fd);
  int copyError = errno;
  bool closed = ::close(fd) == 0;
  if (!copied || !closed) {
    reason = std::string("cannot copy standard input to a temporary file: ") +
             std::strerror(copied ? errno : copyError);
    return false;
  }
  path_ = spooled_;
  return true;
}
