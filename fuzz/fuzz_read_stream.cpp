// Fuzz target: reading a stream. The input is written to a file, then each
// provider is asked for the file's facts, and the first that reads it opens a
// reader, reads everything in blocks, moves about and reads again. Nothing
// may crash, hang or overrun, whatever the header claims.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sfplug/reader_stream.h"
#include "sound/sound.h"

namespace {

// Reads until a read delivers nothing; bounded in case a read never ends.
void read_to_end(ReaderStream& reader, std::uint32_t blockBytes) {
  std::vector<unsigned char> block(blockBytes);
  std::uint32_t got = 0;
  for (int reads = 0; reads < 4096; ++reads) {
    if (reader.Read(block.data(), blockBytes, &got) != ResultOk || got == 0) return;
  }
}

void exercise(StreamProvider& provider, const std::string& path, std::uint32_t blockBytes) {
  FormatRecord record{};
  FileInfoRecord info{};
  if (provider.GetFileInfo(path.c_str(), &record, &info) != ResultOk) return;
  ReaderStream* reader = nullptr;
  if (provider.CreateReader(&record, &reader) != ResultOk) return;
  if (reader->Open(path.c_str()) == ResultOk) {
    read_to_end(*reader, blockBytes);
    double fraction = 0;
    reader->GetPosition(&fraction);
    reader->SetPosition(0.5);
    read_to_end(*reader, blockBytes);
    reader->SetPosition(1.0);
    read_to_end(*reader, 3);
    reader->SetPosition(0.0);
    read_to_end(*reader, 1);
  }
  provider.DestroyReader(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::InputFile input("fuzz-read-stream");
  // Reports still reach standard error (queries install their own handler);
  // run with -close_fd_mask=2 to silence them, libFuzzer keeps its own output.
  fuzz_support::silence_messages();
  if (!input.write(data, size)) return 0;
  // A few block sizes: whole frames, part frames, tiny reads.
  const std::uint32_t blockBytes = size > 0 ? 1u + data[size - 1] * 97u : 4096u;
  const std::string& path = input.path();
  for (auto& provider : fuzz_support::providers()) exercise(*provider, path, blockBytes);
  // Every input is written within the same second to the same path; its facts
  // must be read afresh, not taken from the previous input's entry.
  discard_entry(path.c_str());
  return 0;
}
