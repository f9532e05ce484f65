// The two operating-system transfers the sample reader and writer make, behind
// replaceable function pointers, so that tests can watch the size of every
// request and simulate short transfers. By default they are the platform's
// read and write.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

using mus_read_function_t = ssize_t (*)(int descriptor, void* bytes, std::size_t count);
using mus_write_function_t = ssize_t (*)(int descriptor, const void* bytes, std::size_t count);

// Install a replacement (null restores the operating system's call); each
// returns the function installed before.
mus_read_function_t mus_set_read_function(mus_read_function_t function);
mus_write_function_t mus_set_write_function(mus_write_function_t function);

ssize_t mus_os_read(int descriptor, void* bytes, std::size_t count);
ssize_t mus_os_write(int descriptor, const void* bytes, std::size_t count);

// What the sound-file table needs to know whether a file changed: its
// modification time at the file system's full resolution, and its length.
struct mus_file_status {
  std::int64_t modified_seconds;
  std::int32_t modified_nanoseconds;  // 0 where the file system keeps whole seconds
  std::int64_t length;                // bytes
};

// 0 with `status` filled, or the negative result of the failed query (with
// errno set); `status` is then left as it was.
int mus_os_status(const char* path, mus_file_status* status);
int mus_os_descriptor_status(int descriptor, mus_file_status* status);
