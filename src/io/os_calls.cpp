#include "io/os_calls.h"

#include <atomic>

#include "platform/files.h"

namespace {
ssize_t platform_read(int descriptor, void* bytes, std::size_t count) {
  return static_cast<ssize_t>(platform::read_file(descriptor, bytes, count));
}
ssize_t platform_write(int descriptor, const void* bytes, std::size_t count) {
  return static_cast<ssize_t>(platform::write_file(descriptor, bytes, count));
}

std::int64_t platform_read_at(int descriptor, void* bytes, std::size_t count, std::int64_t offset) {
  return platform::read_file_at(descriptor, bytes, count, offset);
}
std::int64_t platform_seek(int descriptor, std::int64_t offset, int whence) {
  return platform::seek_file(descriptor, offset, whence);
}
int platform_close(int descriptor) { return platform::close_file(descriptor); }

// Replaced by tests while no transfer runs; atomic so that every thread sees
// one function or the other, never a torn pointer.
std::atomic<mus_read_function_t> read_function{platform_read};
std::atomic<mus_write_function_t> write_function{platform_write};
std::atomic<mus_read_at_function_t> read_at_function{platform_read_at};
std::atomic<mus_seek_function_t> seek_function{platform_seek};
std::atomic<mus_close_function_t> close_function{platform_close};
}  // namespace

mus_read_function_t mus_set_read_function(mus_read_function_t function) {
  return read_function.exchange(function != nullptr ? function : platform_read);
}

mus_write_function_t mus_set_write_function(mus_write_function_t function) {
  return write_function.exchange(function != nullptr ? function : platform_write);
}

mus_read_at_function_t mus_set_read_at_function(mus_read_at_function_t function) {
  return read_at_function.exchange(function != nullptr ? function : platform_read_at);
}

mus_seek_function_t mus_set_seek_function(mus_seek_function_t function) {
  return seek_function.exchange(function != nullptr ? function : platform_seek);
}

mus_close_function_t mus_set_close_function(mus_close_function_t function) {
  return close_function.exchange(function != nullptr ? function : platform_close);
}

ssize_t mus_os_read(int descriptor, void* bytes, std::size_t count) {
  return read_function.load(std::memory_order_relaxed)(descriptor, bytes, count);
}

ssize_t mus_os_write(int descriptor, const void* bytes, std::size_t count) {
  return write_function.load(std::memory_order_relaxed)(descriptor, bytes, count);
}

std::int64_t mus_os_read_at(int descriptor, void* bytes, std::size_t count, std::int64_t offset) {
  return read_at_function.load(std::memory_order_relaxed)(descriptor, bytes, count, offset);
}

std::int64_t mus_os_seek(int descriptor, std::int64_t offset, int whence) {
  return seek_function.load(std::memory_order_relaxed)(descriptor, offset, whence);
}

int mus_os_close(int descriptor) { return close_function.load(std::memory_order_relaxed)(descriptor); }
