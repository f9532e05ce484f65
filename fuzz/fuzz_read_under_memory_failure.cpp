// Fuzz target: reading a stream while memory runs out. The first two bytes
// of the input pick which allocation fails (that one and all after it); the
// rest is the file, read through each provider as a host would: facts,
// reader, every block, a move to the middle. Whatever fails must fail
// without a crash or a leak; once memory is back the sound-file table must
// hold no entry without a name and no registered descriptor, and no reader
// may have delivered more samples than the file holds past its data location.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "errors/alloc.h"
#include "providers/aiff_aifc_provider.h"
#include "providers/header_type_provider.h"
#include "sound/sound.h"
#include "sound/sound_table.h"
#include "streams/reader_stream.h"

namespace {

const std::string& input_path() {
  static const std::string path = [] {
    char pattern[] = "/tmp/fuzz-read-memory-XXXXXX";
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

// Samples of the file's data format that the bytes past the data location
// hold, all channels together, asked of the table with memory back.
std::int64_t held_samples(const std::string& path, std::int64_t file_bytes) {
  int location = mus_sound_data_location(path.c_str());
  int width = mus_data_format_bytes_per_sample(mus_sound_data_format(path.c_str()));
  if (location < 0 || width <= 0 || file_bytes <= location) return 0;
  return (file_bytes - location) / width;
}

// Reads the file as a host would; answers the 16-bit samples delivered by
// the first pass over the file, or -1 when it never got that far.
std::int64_t read_through(StreamProvider& provider, const std::string& path) {
  FormatRecord record{};
  FileInfoRecord info{};
  if (provider.GetFileInfo(path.c_str(), &record, &info) != ResultOk) return -1;
  ReaderStream* reader = nullptr;
  if (provider.CreateReader(&record, &reader) != ResultOk) return -1;
  std::int64_t delivered = -1;
  if (reader->Open(path.c_str()) == ResultOk) {
    delivered = 0;
    std::vector<unsigned char> block(1000);
    std::uint32_t got = 0;
    for (int reads = 0; reads < 256; ++reads) {
      if (reader->Read(block.data(), static_cast<std::uint32_t>(block.size()), &got) != ResultOk || got == 0) break;
      delivered += got / 2;
    }
    reader->SetPosition(0.5);
    reader->Read(block.data(), static_cast<std::uint32_t>(block.size()), &got);
  }
  provider.DestroyReader(reader);
  return delivered;
}

// The invariants a failure must leave behind, checked with memory back.
void check_tables() {
  for (int slot = 0; slot < sound_table_slot_count(); ++slot) {
    const SoundFileEntry* entry = sound_table_entry_at(slot);
    if (entry != nullptr && (entry->name == nullptr || entry->table_index != slot)) __builtin_trap();
  }
  for (int descriptor = 0; descriptor < mus_file_table_length(); ++descriptor) {
    if (mus_file_entry(descriptor) != nullptr) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static AiffAifcProvider aiff;
  static StreamProvider* sun = make_sun_provider();
  static StreamProvider* ircam = make_ircam_provider();
  static StreamProvider* nist = make_nist_provider();
  static bool ready = [] {
    mus_set_message_stream(std::fopen("/dev/null", "w"));
    return initialize_sound_layer() == 0;
  }();
  if (!ready || size < 2) return 0;
  int countdown = data[0] | (data[1] << 8);
  if (!write_input(data + 2, size - 2)) return 0;
  const std::string& path = input_path();
  for (StreamProvider* provider : {static_cast<StreamProvider*>(&aiff), sun, ircam, nist}) {
    discard_entry(path.c_str());
    mus_arm_allocation_failure(countdown % 64);
    std::int64_t delivered = read_through(*provider, path);
    mus_disarm_allocation_failure();
    check_tables();
    // Never more samples than the file holds (reads stop at 256 blocks).
    if (delivered > held_samples(path, static_cast<std::int64_t>(size - 2))) __builtin_trap();
  }
  discard_entry(path.c_str());
  return 0;
}
