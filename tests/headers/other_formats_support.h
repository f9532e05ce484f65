// Reading a byte fixture of one of the further header types the way the
// dispatcher hands it over: the first 32 bytes in header_buffer (its first
// twenty tests), or the first 256 (the later ones), then the type's reader.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "headers/headers.h"
#include "headers/other_readers.h"
#include "support/bytes.h"

namespace other_formats {

using Reader = std::function<int(int)>;

inline constexpr int first_read_bytes = 32;
inline constexpr int second_read_bytes = 256;

// The facts every reader sets.
struct Facts {
  int data_location;
  int chans;
  int srate;
  int data_format;
  int samples;
};

inline int read_with(const std::string& path, int buffered_bytes, int header_type, const Reader& reader) {
  EXPECT_EQ(initialize_header_state(), 0);
  int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0) << path;
  if (fd < 0) return -2;
  header_state().header_type = header_type;
  header_state().data_format = -1;
  header_state().samples = 0;
  header_state().comment_start = header_state().comment_end = 0;
  seek_and_read(fd, 0, buffered_bytes);
  int result = reader(fd);
  close(fd);
  return result;
}

inline Facts facts_now() {
  return {mus_header_data_location(), mus_header_chans(), mus_header_srate(), mus_header_data_format(),
          mus_header_samples()};
}

inline void expect_facts(const Facts& expected, const std::string& what) {
  Facts got = facts_now();
  EXPECT_EQ(got.data_location, expected.data_location) << what << ": data_location";
  EXPECT_EQ(got.chans, expected.chans) << what << ": chans";
  EXPECT_EQ(got.srate, expected.srate) << what << ": srate";
  EXPECT_EQ(got.data_format, expected.data_format) << what << ": data_format";
  EXPECT_EQ(got.samples, expected.samples) << what << ": samples";
}

}  // namespace other_formats
