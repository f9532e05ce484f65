#include "io/transfer.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "errors/alloc.h"
#include "io/os_calls.h"
#include "platform/files.h"

namespace {
bool refuse(const FileDescriptorEntry* entry, const char* direction, int first_index, int chans,
            long long frames) {
  mus_report_error(mus_not_a_sound_file,
                   "invalid sample %s: %s from %d, %lld frames of %d chans\n  [%s[%d] %s]", direction,
                   entry->name != nullptr ? entry->name : "", first_index, frames, chans, MUS_LOC("io"));
  return false;
}
}  // namespace

const FileDescriptorEntry* mus_transfer_entry(int descriptor, const char* direction) {
  const FileDescriptorEntry* entry = mus_file_entry(descriptor);
  if (entry == nullptr) {
    mus_report_error(mus_file_descriptors_not_initialized, "no file descriptors!\n  [%s[%d] %s]",
                     MUS_LOC("io"));
    return nullptr;
  }
  if (entry->data_format == mus_unknown) {
    mus_report_error(mus_file_closed, "attempt to %s closed file %s\n  [%s[%d] %s]", direction,
                     entry->name != nullptr ? entry->name : "", MUS_LOC("io"));
    return nullptr;
  }
  return entry;
}

bool mus_transfer_layout(const FileDescriptorEntry* entry, const char* direction, int first_index, int chans,
                         long long frames, TransferLayout* layout) {
  if (first_index < 0 || chans < 0) return refuse(entry, direction, first_index, chans, frames);
  // The count and every index touched, first_index + frames - 1, must be ints.
  if (frames > INT_MAX || frames > static_cast<long long>(INT_MAX) - first_index + 1) {
    return refuse(entry, direction, first_index, chans, frames);
  }
  int bytes_per_sample = entry->bytes_per_sample;
  // A converter reads the format's whole width at each channel's offset.
  if (bytes_per_sample < mus_data_format_bytes_per_sample(entry->data_format)) {
    return refuse(entry, direction, first_index, chans, frames);
  }
  std::int64_t frame_bytes = static_cast<std::int64_t>(bytes_per_sample) * chans;
  if (frame_bytes > mus_io_buffer_bytes) return refuse(entry, direction, first_index, chans, frames);
  layout->bytes_per_sample = bytes_per_sample;
  layout->frame_bytes = static_cast<int>(frame_bytes);
  layout->chunk_bytes =
      frame_bytes == 0 ? 0 : mus_io_buffer_bytes - mus_io_buffer_bytes % layout->frame_bytes;
  return true;
}

unsigned char* mus_allocate_io_buffer(bool zero_filled) {
  void* block = zero_filled ? mus_calloc(mus_io_buffer_bytes, 1) : mus_realloc(nullptr, mus_io_buffer_bytes);
  auto* buffer = static_cast<unsigned char*>(block);
  if (buffer == nullptr) {
    mus_report_error(mus_memory_allocation_failed, "IO buffer allocation trouble\n  [%s[%d] %s]",
                     MUS_LOC("io"));
  }
  return buffer;
}

long long mus_transfer_read(int descriptor, const FileDescriptorEntry* entry, unsigned char* bytes,
                            long long count) {
  long long filled = 0;
  while (filled < count) {
    errno = 0;
    ssize_t got = mus_os_read(descriptor, bytes + filled, static_cast<std::size_t>(count - filled));
    if (got > 0) {
      filled += got;
      continue;
    }
    if (got == 0) break;
    if (errno == EINTR) continue;
    int error = errno;
    mus_report_error(mus_read_error, "IO read error (%s %s): %lld of %lld bytes read for %d\n  [%s[%d] %s]",
                     entry->name != nullptr ? entry->name : "", platform::error_text(error), filled, count,
                     descriptor, MUS_LOC("io"));
    return -1;
  }
  return filled;
}
