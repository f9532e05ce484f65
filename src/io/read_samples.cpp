// mus_file_read_samples: interleaved frames from the descriptor's current
// position, one internal-sample array per channel, through one transfer
// buffer read in chunks of whole frames.
#include <algorithm>
#include <cstdint>

#include "errors/alloc.h"
#include "io/io.h"
#include "io/os_calls.h"
#include "io/sample_codec.h"
#include "io/transfer.h"

namespace {
// Silence in every array from index `from` to `end` - 1.
void zero_fill(mus_sample_t** channel_buffers, int chans, int from, int end) {
  if (from >= end) return;
  for (int i = 0; i < chans; ++i) {
    if (channel_buffers[i] != nullptr) std::fill(channel_buffers[i] + from, channel_buffers[i] + end, 0);
  }
}

// Reads and converts chunk after chunk; returns the frames read. Where the file
// ends first, the rest of every array is silence: an end of file is not a
// failure, and the caller always gets `frames` defined samples.
int read_chunks(int descriptor, const FileDescriptorEntry* entry, const TransferLayout& layout,
                unsigned char* buffer, int start, int chans, int frames, mus_sample_t** channel_buffers) {
  mus_sample_decoder_t decode = mus_sample_decoder(entry->data_format);
  std::int64_t remaining_bytes = static_cast<std::int64_t>(layout.frame_bytes) * frames;
  int loc = start;
  int total_frames = 0;
  while (remaining_bytes > 0) {
    std::int64_t request_bytes = std::min<std::int64_t>(remaining_bytes, layout.chunk_bytes);
    remaining_bytes -= request_bytes;
    ssize_t got_bytes = mus_os_read(descriptor, buffer, static_cast<std::size_t>(request_bytes));
    if (got_bytes <= 0) break;
    // The bytes of an incomplete last frame are dropped.
    int got_frames = static_cast<int>(got_bytes / layout.frame_bytes);
    total_frames += got_frames;
    if (decode == nullptr) continue;  // no conversion for this code: nothing stored
    for (int i = 0; i < chans; ++i) {
      if (channel_buffers[i] == nullptr) continue;
      decode(buffer + static_cast<std::size_t>(i) * layout.bytes_per_sample,
             static_cast<std::size_t>(layout.frame_bytes), channel_buffers[i] + loc, got_frames);
    }
    loc += got_frames;
  }
  zero_fill(channel_buffers, chans, loc, start + frames);
  return total_frames;
}
}  // namespace

int mus_file_read_samples(int descriptor, int start, int chans, int frames, mus_sample_t** channel_buffers) {
  if (frames <= 0) return 0;
  const FileDescriptorEntry* entry = mus_transfer_entry(descriptor, "read");
  if (entry == nullptr) return -1;
  TransferLayout layout;
  if (!mus_transfer_layout(entry, "read", start, chans, frames, &layout)) return -1;
  if (chans == 0 || channel_buffers == nullptr) return 0;

  unsigned char* buffer = mus_allocate_io_buffer(/*zero_filled=*/false);
  if (buffer == nullptr) return -1;
  int total_frames = read_chunks(descriptor, entry, layout, buffer, start, chans, frames, channel_buffers);
  mus_free(buffer);
  return total_frames;
}
