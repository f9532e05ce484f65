// A bounded walk over RIFF-style chunks (four-character id, 32-bit
// little-endian size, content, pad byte to an even size), shared by the
// readers of RIFF containers other than WAVE.
#pragma once

#include <cstdint>

#include "headers/file_bytes.h"

struct ChunkAt {
  std::int64_t position;    // of the identifier
  std::int64_t size_bytes;  // of the content
  std::int64_t content() const { return position + 8; }
  std::int64_t end() const { return position + 8 + size_bytes + (size_bytes & 1); }
};

enum class ChunkWalkEnd { done, stopped, confused };

struct ChunkWalkResult {
  ChunkWalkEnd end;
  std::int64_t position;  // where the walk stopped or found the chunks confused
};

// Visits the chunks that start before `end`; `visit(chunk)` returns false to
// stop the walk. A chunk header the file is too short for, or a size of 2^31
// or more (which cannot belong to a chunk of this reader), is "confused".
template <typename Visit>
ChunkWalkResult walk_chunks(FileBytes& bytes, std::int64_t start, std::int64_t end, Visit&& visit) {
  std::int64_t position = start;
  while (position < end) {
    auto size = bytes.s32(position + 4, ByteOrder::little);
    if (!size || *size < 0) return {ChunkWalkEnd::confused, position};
    ChunkAt chunk{position, *size};
    if (!visit(chunk)) return {ChunkWalkEnd::stopped, position};
    position = chunk.end();
  }
  return {ChunkWalkEnd::done, position};
}
