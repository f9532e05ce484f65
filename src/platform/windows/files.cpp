// File access on Windows through the C runtime's descriptor calls. Every
// descriptor is opened with _O_BINARY (the runtime's default text mode would
// turn CR LF into LF and corrupt the samples) and _O_NOINHERIT; positions and
// sizes go through the 64-bit calls (_lseeki64, _fstat64, _chsize_s); the
// modification time comes from the system's last-write time, which keeps
// 100 ns steps.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

namespace {

// 100 ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t unixEpochTicks = 116444736000000000LL;

std::int64_t nanoseconds_since_1970(const FILETIME& time) {
  std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (ticks - unixEpochTicks) * 100;
}

// One transfer of the runtime moves at most INT_MAX bytes; callers loop.
unsigned int transfer_count(std::size_t count) {
  return count > static_cast<std::size_t>(INT_MAX) ? static_cast<unsigned int>(INT_MAX)
                                                   : static_cast<unsigned int>(count);
}

}  // namespace

int open_file(const char* path, OpenMode mode, int) {
  if (path == nullptr) {
    errno = EFAULT;
    return -1;
  }
  int flags = _O_BINARY | _O_NOINHERIT;
  switch (mode) {
    case OpenMode::read_only:
      flags |= _O_RDONLY;
      break;
    case OpenMode::read_write:
      flags |= _O_RDWR;
      break;
    case OpenMode::create:
      flags |= _O_RDWR | _O_CREAT | _O_TRUNC;
      break;
    case OpenMode::create_new:
      flags |= _O_RDWR | _O_CREAT | _O_EXCL;
      break;
  }
  // The POSIX permission bits have no counterpart here: a file made is
  // readable and writable.
  return ::_open(path, flags, _S_IREAD | _S_IWRITE);
}

int close_file(int descriptor) { return ::_close(descriptor); }

int remove_file(const char* path) {
  if (path == nullptr) {
    errno = EFAULT;
    return -1;
  }
  return ::_unlink(path);
}

std::int64_t read_file(int descriptor, void* bytes, std::size_t count) {
  return ::_read(descriptor, bytes, transfer_count(count));
}

std::int64_t write_file(int descriptor, const void* bytes, std::size_t count) {
  return ::_write(descriptor, bytes, transfer_count(count));
}

std::int64_t seek_file(int descriptor, std::int64_t offset, int whence) {
  return ::_lseeki64(descriptor, offset, whence);
}

int truncate_file(int descriptor, std::int64_t length) {
  if (length < 0) {
    errno = EINVAL;
    return -1;
  }
  errno_t error = ::_chsize_s(descriptor, length);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

// The runtime keeps its append flag to itself; the module opens nothing for
// appending, so a descriptor that is open is taken as positioned writes.
int appends_only(int descriptor) {
  if (::_get_osfhandle(descriptor) == -1) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

int file_status(int descriptor, FileStatus* status) {
  struct _stat64 raw {};
  if (status == nullptr || ::_fstat64(descriptor, &raw) != 0) return -1;
  status->regular = (raw.st_mode & _S_IFMT) == _S_IFREG;
  status->size = raw.st_size;
  status->modified_ns = static_cast<std::int64_t>(raw.st_mtime) * 1000000000;
  FILETIME written{};
  HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
  if (handle != INVALID_HANDLE_VALUE && ::GetFileTime(handle, nullptr, nullptr, &written) != 0) {
    status->modified_ns = nanoseconds_since_1970(written);
  }
  return 0;
}

int path_status(const char* path, FileStatus* status) {
  if (path == nullptr || status == nullptr) {
    errno = EFAULT;
    return -1;
  }
  struct _stat64 raw {};
  if (::_stat64(path, &raw) != 0) return -1;
  status->regular = (raw.st_mode & _S_IFMT) == _S_IFREG;
  status->size = raw.st_size;
  status->modified_ns = static_cast<std::int64_t>(raw.st_mtime) * 1000000000;
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (::GetFileAttributesExA(path, GetFileExInfoStandard, &attributes) != 0) {
    status->modified_ns = nanoseconds_since_1970(attributes.ftLastWriteTime);
  }
  return 0;
}

const char* error_text(int error) { return std::strerror(error); }

}  // namespace platform
