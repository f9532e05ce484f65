#include "io/os_calls.h"

#include <unistd.h>

namespace {
mus_read_function_t read_function = ::read;
mus_write_function_t write_function = ::write;
}  // namespace

mus_read_function_t mus_set_read_function(mus_read_function_t function) {
  mus_read_function_t previous = read_function;
  read_function = function != nullptr ? function : ::read;
  return previous;
}

mus_write_function_t mus_set_write_function(mus_write_function_t function) {
  mus_write_function_t previous = write_function;
  write_function = function != nullptr ? function : ::write;
  return previous;
}

ssize_t mus_os_read(int descriptor, void* bytes, std::size_t count) {
  return read_function(descriptor, bytes, count);
}

ssize_t mus_os_write(int descriptor, const void* bytes, std::size_t count) {
  return write_function(descriptor, bytes, count);
}
