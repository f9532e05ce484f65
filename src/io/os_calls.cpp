#include "io/os_calls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace {
// Replaced by tests while no transfer runs; atomic so that every thread sees
// one function or the other, never a torn pointer.
std::atomic<mus_read_function_t> read_function{::read};
std::atomic<mus_write_function_t> write_function{::write};
}  // namespace

mus_read_function_t mus_set_read_function(mus_read_function_t function) {
  return read_function.exchange(function != nullptr ? function : ::read);
}

mus_write_function_t mus_set_write_function(mus_write_function_t function) {
  return write_function.exchange(function != nullptr ? function : ::write);
}

ssize_t mus_os_read(int descriptor, void* bytes, std::size_t count) {
  return read_function.load(std::memory_order_relaxed)(descriptor, bytes, count);
}

ssize_t mus_os_write(int descriptor, const void* bytes, std::size_t count) {
  return write_function.load(std::memory_order_relaxed)(descriptor, bytes, count);
}

namespace {
void fill_status(const struct stat& system_status, mus_file_status* status) {
  status->modified_seconds = static_cast<std::int64_t>(system_status.st_mtim.tv_sec);
  status->modified_nanoseconds = static_cast<std::int32_t>(system_status.st_mtim.tv_nsec);
  status->length = static_cast<std::int64_t>(system_status.st_size);
}
}  // namespace

int mus_os_status(const char* path, mus_file_status* status) {
  struct stat system_status;
  int result = ::stat(path, &system_status);
  if (result == 0) fill_status(system_status, status);
  return result;
}

int mus_os_descriptor_status(int descriptor, mus_file_status* status) {
  struct stat system_status;
  int result = ::fstat(descriptor, &system_status);
  if (result == 0) fill_status(system_status, status);
  return result;
}
