// Fuzz target: finishing a written file. Each input is taken, in turn, as a
// file that a writer of each writable type (AIFC, Sun/NeXT, IRCAM, NIST) has
// just filled, and is closed as that writer closes it: with every whole frame
// after the data location counted, with a few frames fewer (the file is cut
// back to them), and with one frame more than the file holds (refused). The
// promises:
// - a close that fails writes nothing: the file is the input, or the input
//   cut back to the counted data;
// - a close that succeeds on a file whose header read as that type leaves the
//   header's bytes and the counted data, the data untouched, and reads back
//   as the same type, channels, rate, data format and data location, with a
//   sample count of exactly the counted data.
// A broken promise is a trap; the sanitizers catch the rest.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "headers/headers.h"
#include "headers/writers_staging.h"
#include "io/io.h"
#include "sound/sound.h"

namespace {

struct Facts {
  bool read = false;
  int type = -1;
  int chans = 0;
  int srate = 0;
  int format = -1;
  int location = 0;
  int samples = 0;
};

Facts read_facts(const std::string& path) {
  Facts facts;
  if (read_header_from_path(path.c_str()) != 0) return facts;
  facts.read = true;
  facts.type = mus_header_type();
  facts.chans = mus_header_chans();
  facts.srate = mus_header_srate();
  facts.format = mus_header_data_format();
  facts.location = mus_header_data_location();
  facts.samples = mus_header_samples();
  return facts;
}

// The header types a reader gives for a file that a writer of this type made
// (an AIFF header passes through the AIFC update as well).
bool read_as(int writer_type, int read_type) {
  return read_type == writer_type || (writer_type == mus_aifc && read_type == mus_aiff);
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    unsigned char block[4096];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
      bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
  }
  return bytes;
}

// Refusals are expected here; their reports go nowhere.
int ignore_report(int, const char*) { return 0; }

// A broken promise names itself on standard error, then traps.
#define PROMISE(condition)                                                                    \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "broken promise (writer type %d): %s\n", writer_type, #condition); \
      __builtin_trap();                                                                       \
    }                                                                                         \
  } while (false)

// Closes the input at `path` as a just-written file of `writer_type` with
// `extra` frames more (or fewer) counted than the whole frames the file holds
// after the data location. True when the input read as a header of the type.
bool finish(const fuzz_support::InputFile& input, const std::uint8_t* data, std::size_t size, int writer_type,
            std::int64_t extra) {
  if (!input.write(data, size)) return false;
  const std::string& path = input.path();
  Facts before = read_facts(path);
  // Only a header the writer could have made is held to the read-back
  // promise: one whose data format that writer writes. Bytes of a format it
  // refuses (an AIFC "unsupported" one, say, whose facts come from a second
  // COMM chunk past the data) are still closed, and must still fail cleanly
  // or leave the data as it was.
  bool known = before.read && read_as(writer_type, before.type) && before.chans > 0 &&
               mus_header_writable(writer_type, before.format) && before.location >= 0 &&
               before.location <= static_cast<std::int64_t>(size);
  // A writer registers the header it made; for other bytes, that of a
  // 16-bit mono file of the type.
  int location = known ? before.location : static_cast<int>(written_header_bytes(writer_type));
  int format = known ? before.format : mus_bshort;
  int chans = known ? before.chans : 1;
  std::int64_t frame_bytes = std::int64_t{mus_data_format_bytes_per_sample(format)} * chans;
  std::int64_t frames = std::max<std::int64_t>(0, static_cast<std::int64_t>(size) - location) / frame_bytes;
  std::int64_t counted = std::max<std::int64_t>(0, frames + extra) * frame_bytes;

  // A close that counts fewer frames than the file holds cuts the file back
  // first; what its header then says is what the update starts from (a chunk
  // past the counted data, a second COMM say, is cut away with the samples).
  std::int64_t end = std::int64_t{location} + counted;
  if (known && end < static_cast<std::int64_t>(size)) {
    if (!input.write(data, static_cast<std::size_t>(end))) return false;
    Facts cut = read_facts(path);
    known = cut.read && cut.type == before.type && cut.chans == before.chans && cut.srate == before.srate &&
            cut.format == before.format && cut.location == before.location;
    if (!input.write(data, size)) return false;
  }

  int descriptor = ::open(path.c_str(), O_RDWR);
  if (descriptor < 0) return false;
  if (mus_file_register(descriptor, path.c_str(), format, mus_data_format_bytes_per_sample(format), location,
                        chans, writer_type) != 0) {
    ::close(descriptor);
    return false;
  }
  int closed = mus_sound_close_output(descriptor, counted);
  std::vector<std::uint8_t> after = file_bytes(path);

  if (closed != 0) {
    // Nothing written: the input, or the input cut back.
    PROMISE(after.size() <= size && std::equal(after.begin(), after.end(), data));
    return known;
  }
  if (!known) return false;
  PROMISE(static_cast<std::int64_t>(after.size()) == end);
  PROMISE(std::equal(after.begin() + location, after.end(), data + location));
  Facts back = read_facts(path);
  PROMISE(back.read && back.type == before.type && back.chans == before.chans && back.srate == before.srate &&
          back.format == before.format && back.location == before.location);
  PROMISE(back.samples == counted / frame_bytes * before.chans);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz_support::InputFile input("fuzz-header-update");
  fuzz_support::silence_messages();
  if (initialize_sound_layer() != 0) return 0;
  mus_set_error_handler(ignore_report);
  // The last byte picks how many frames fewer the short close counts.
  const std::int64_t fewer = size > 0 ? 1 + data[size - 1] % 16 : 1;
  // Bytes that are no header of a type are closed once as that type.
  for (int writer_type : {mus_aifc, mus_next, mus_ircam, mus_nist}) {
    if (!finish(input, data, size, writer_type, 0)) continue;
    finish(input, data, size, writer_type, -fewer);
    finish(input, data, size, writer_type, 1);
  }
  return 0;
}
