// The fixtures of every further header type as a corpus for recognition:
// each cut short at many lengths and with its numbers bent to values that
// break sizes, offsets and divisors. Every input must answer 0 or -1 with
// sane counts; the sanitizer build catches the rest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "other_formats_support.h"
#include "support/bytes.h"

namespace {

using fixture::Bytes;

int ignore_report(int, const char*) { return 0; }

Bytes prefix(const Bytes& seed, std::size_t length) {
  Bytes cut;
  for (std::size_t i = 0; i < length; ++i) cut.u8(seed[i]);
  return cut;
}

// Every length up to 64 bytes, then coarser steps to the whole fixture.
std::vector<std::size_t> cut_lengths(std::size_t size) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= size; length += length < 64 ? 1 : (length < 600 ? 13 : 211))
    lengths.push_back(length);
  lengths.push_back(size);
  return lengths;
}

std::vector<Bytes> corpus() {
  std::vector<Bytes> inputs;
  for (const other_formats::Case& c : other_formats::all_cases()) {
    Bytes seed = c.build();
    for (std::size_t length : cut_lengths(seed.size())) inputs.push_back(prefix(seed, length));
    for (std::size_t offset = 4; offset + 4 <= std::min<std::size_t>(seed.size(), 64); offset += 4) {
      for (std::uint32_t value : {0u, 0xFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        Bytes big_endian = seed, little_endian = seed;
        inputs.push_back(big_endian.put_be32(offset, value));
        inputs.push_back(little_endian.put_le32(offset, value));
      }
    }
  }
  return inputs;
}

bool replace_contents(int descriptor, const Bytes& bytes) {
  if (ftruncate(descriptor, 0) != 0 || lseek(descriptor, 0, SEEK_SET) != 0) return false;
  const auto& data = bytes.data();
  return write(descriptor, data.data(), data.size()) == static_cast<ssize_t>(data.size());
}

TEST(OtherFormatsCorpus, EveryInputAnswersCleanly) {
  ASSERT_EQ(initialize_header_state(), 0);
  // One scratch file rewritten for every input, in memory where the system
  // offers a memory file system (tens of thousands of rewrites).
  fixture::TempDir dir;
  std::string path = dir.file("input");
  if (access("/dev/shm", W_OK) == 0)
    path = "/dev/shm/sfplug-other-formats-corpus-" + std::to_string(getpid());
  int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(descriptor, 0);
  mus_error_handler_t previous = mus_set_error_handler(ignore_report);
  std::FILE* quiet = std::fopen("/dev/null", "w");
  mus_set_message_stream(quiet);
  int index = 0;
  for (const Bytes& input : corpus()) {
    SCOPED_TRACE(index++);
    ASSERT_TRUE(replace_contents(descriptor, input));
    int result = read_header_from_path(path.c_str());
    ASSERT_TRUE(result == 0 || result == -1) << result;
    if (result == 0) {
      EXPECT_GE(mus_header_samples(), 0);
      EXPECT_EQ(mus_header_true_file_length(), static_cast<int>(input.size()));
    }
  }
  mus_set_message_stream(stdout);
  std::fclose(quiet);
  mus_set_error_handler(previous);
  close(descriptor);
  unlink(path.c_str());
}

}  // namespace
