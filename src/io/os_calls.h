// The two operating-system transfers the sample reader and writer make (and
// the header writers' writes), the reads at an offset of the sound-file
// table, the seeks of the header update and the close that ends a header's
// read or write by path, behind replaceable function pointers, so that tests
// can watch the size of every request and simulate short transfers and
// failures. By default they are the platform's read, write, read at an
// offset, seek and close.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

using mus_read_function_t = ssize_t (*)(int descriptor, void* bytes, std::size_t count);
using mus_write_function_t = ssize_t (*)(int descriptor, const void* bytes, std::size_t count);
using mus_read_at_function_t = std::int64_t (*)(int descriptor, void* bytes, std::size_t count,
                                                std::int64_t offset);
// The new position, or -1 with errno set.
using mus_seek_function_t = std::int64_t (*)(int descriptor, std::int64_t offset, int whence);
using mus_close_function_t = int (*)(int descriptor);

// Install a replacement (null restores the operating system's call); each
// returns the function installed before.
mus_read_function_t mus_set_read_function(mus_read_function_t function);
mus_write_function_t mus_set_write_function(mus_write_function_t function);
mus_read_at_function_t mus_set_read_at_function(mus_read_at_function_t function);
mus_seek_function_t mus_set_seek_function(mus_seek_function_t function);
mus_close_function_t mus_set_close_function(mus_close_function_t function);

ssize_t mus_os_read(int descriptor, void* bytes, std::size_t count);
ssize_t mus_os_write(int descriptor, const void* bytes, std::size_t count);
std::int64_t mus_os_read_at(int descriptor, void* bytes, std::size_t count, std::int64_t offset);
std::int64_t mus_os_seek(int descriptor, std::int64_t offset, int whence);
int mus_os_close(int descriptor);
