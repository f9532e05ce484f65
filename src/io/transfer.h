// What a sample read or write shares: the checks of the caller's request and
// the layout of the chunks that pass through the 65536-byte transfer buffer.
#pragma once

#include "io/io.h"

struct TransferLayout {
  int bytes_per_sample;  // the stride of one channel inside a frame
  int frame_bytes;       // bytes_per_sample x chans
  int chunk_bytes;       // the largest whole number of frames the buffer holds
};

// The entry of the descriptor a transfer in `direction` ("read" or "write")
// goes through. Null after a report when the descriptor has no entry (code
// 23) or its file has been closed (code 25).
const FileDescriptorEntry* mus_transfer_entry(int descriptor, const char* direction);

// Checks a transfer of `frames` frames of `chans` channels to or from array
// indices `first_index` onward, and computes its layout. Refuses (code 24,
// after a report naming `direction`, "read" or "write") a negative index or
// channel count, an index range past the int range, a frame larger than the
// transfer buffer, and a registered sample width too small for the data
// format. chans 0 is not refused: it transfers nothing.
bool mus_transfer_layout(const FileDescriptorEntry* entry, const char* direction, int first_index, int chans,
                         long long frames, TransferLayout* layout);

// The transfer buffer, or null after the code 9 report. A writer gets it
// zero-filled (bytes no converter covers go out as zeros); a reader only ever
// converts bytes that a read has just filled, so it skips the clearing.
unsigned char* mus_allocate_io_buffer(bool zero_filled);

// Fills `bytes` with up to `count` bytes from the descriptor's position, as
// one read where the system gives them all: a read interrupted by a signal is
// made again and a short one continued, so fewer bytes come back only where
// the file ends. The bytes read, or -1 after a report (code 27, naming the
// system's reason) when the system's read fails.
long long mus_transfer_read(int descriptor, const FileDescriptorEntry* entry, unsigned char* bytes,
                            long long count);
