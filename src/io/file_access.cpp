// Opening, closing and positioning descriptors. Every open is binary: on this
// platform there is no text mode, so the flag is only kept where it exists.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "io/io.h"

namespace {
#ifdef O_BINARY
constexpr int binary_flag = O_BINARY;
#else
constexpr int binary_flag = 0;
#endif
constexpr int open_flags = binary_flag | O_CLOEXEC;

int open_path(const char* path, int flags, mode_t mode = 0) {
  if (path == nullptr) {
    errno = EFAULT;
    return -1;
  }
  return ::open(path, flags | open_flags, mode);
}
}  // namespace

int mus_file_open_read(const char* path) { return open_path(path, O_RDONLY); }

int mus_file_create(const char* path) { return open_path(path, O_RDWR | O_CREAT | O_TRUNC, 0600); }

// An existing file is appended to; a missing (or unopenable) one is made afresh.
int mus_file_reopen_write(const char* path) {
  int descriptor = open_path(path, O_RDWR);
  if (descriptor >= 0) {
    ::lseek(descriptor, 0, SEEK_END);
    return descriptor;
  }
  return open_path(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
}

int mus_file_open_output(const char* path, bool* created) {
  *created = false;
  int descriptor = open_path(path, O_RDWR);
  if (descriptor >= 0 || errno != ENOENT) return descriptor;
  descriptor = open_path(path, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (descriptor >= 0) {
    *created = true;
    return descriptor;
  }
  // Made by someone else in between: use it as it is.
  return errno == EEXIST ? open_path(path, O_RDWR) : -1;
}

int mus_file_close(int descriptor) {
  mus_file_unregister(descriptor);
  return ::close(descriptor);
}
