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

#include "headers/header_type.h"
#include "providers/aiff_aifc_provider.h"
#include "providers/codec_tables.h"
#include "providers/header_type_provider.h"
#include "sound/sound.h"
#include "streams/reader_stream.h"

namespace {

const std::string& input_path() {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz-read-stream-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  return path;
}

bool write_input(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(input_path().c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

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
  static AiffAifcProvider aiff;
  static HeaderTypeProvider sun(SunCodecs, SunCodecCount, mus_next, "au", "Sun");
  static HeaderTypeProvider ircam(IrcamCodecs, IrcamCodecCount, mus_ircam, "irc", "IRCAM");
  static HeaderTypeProvider nist(NistCodecs, NistCodecCount, mus_nist, "nist", "NIST");
  // The header reader's notes, thousands a second. Reports reach standard
  // error (queries install their own handler); run with -close_fd_mask=2 to
  // silence them, libFuzzer keeps its own output.
  static bool quiet = [] {
    mus_set_message_stream(std::fopen("/dev/null", "w"));
    return true;
  }();
  (void)quiet;
  if (!write_input(data, size)) return 0;
  // A few block sizes: whole frames, part frames, tiny reads.
  const std::uint32_t blockBytes = size > 0 ? 1u + data[size - 1] * 97u : 4096u;
  const std::string& path = input_path();
  for (StreamProvider* provider : {static_cast<StreamProvider*>(&aiff), static_cast<StreamProvider*>(&sun),
                                   static_cast<StreamProvider*>(&ircam), static_cast<StreamProvider*>(&nist)}) {
    exercise(*provider, path, blockBytes);
  }
  // Every input is written within the same second to the same path; its facts
  // must be read afresh, not taken from the previous input's entry.
  discard_entry(path.c_str());
  return 0;
}
