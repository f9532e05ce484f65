// Opening and closing descriptors, through the platform's file access (which
// opens every file in binary mode).
#include <cerrno>

#include "io/io.h"
#include "platform/files.h"

int mus_file_open_read(const char* path) {
  return platform::open_file(path, platform::OpenMode::read_only, 0);
}

int mus_file_create(const char* path) { return platform::open_file(path, platform::OpenMode::create, 0600); }

// An existing file is appended to; a missing (or unopenable) one is made afresh.
int mus_file_reopen_write(const char* path) {
  int descriptor = platform::open_file(path, platform::OpenMode::read_write, 0);
  if (descriptor >= 0) {
    platform::seek_file(descriptor, 0, SEEK_END);
    return descriptor;
  }
  return platform::open_file(path, platform::OpenMode::create, 0666);
}

int mus_file_open_output(const char* path, bool* created) {
  *created = false;
  int descriptor = platform::open_file(path, platform::OpenMode::read_write, 0);
  if (descriptor >= 0 || errno != ENOENT) return descriptor;
  descriptor = platform::open_file(path, platform::OpenMode::create_new, 0600);
  if (descriptor >= 0) {
    *created = true;
    return descriptor;
  }
  // Made by someone else in between: use it as it is.
  return errno == EEXIST ? platform::open_file(path, platform::OpenMode::read_write, 0) : -1;
}

int mus_file_close(int descriptor) {
  mus_file_unregister(descriptor);
  return platform::close_file(descriptor);
}
