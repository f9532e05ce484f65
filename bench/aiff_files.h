// The small AIFF files the benchmarks make for themselves: big-endian fields,
// a header at 44100 Hz, and whole files written at once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// `value` as `bytes` big-endian bytes at the end of `out`.
inline void put_be(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The characters of `text` at the end of `out`.
inline void put_text(std::vector<unsigned char>& out, const char* text) {
  for (; *text != '\0'; ++text) out.push_back(static_cast<unsigned char>(*text));
}

// The header of an AIFF file at 44100 Hz (COMM then SSND, the samples to
// follow it) for `frames` frames of `chans` channels of `bits`-bit samples.
inline std::vector<unsigned char> aiff_header(int chans, std::uint32_t frames, int bits) {
  std::uint32_t data_bytes = frames * static_cast<std::uint32_t>(chans * (bits / 8));
  std::vector<unsigned char> file;
  put_text(file, "FORM");
  put_be(file, 4 + 26 + 16 + data_bytes, 4);
  put_text(file, "AIFFCOMM");
  put_be(file, 18, 4);
  put_be(file, static_cast<std::uint32_t>(chans), 2);
  put_be(file, frames, 4);
  put_be(file, static_cast<std::uint32_t>(bits), 2);
  put_be(file, 0x400EAC44, 4);  // 44100 as an 80-bit number: exponent and the top of the mantissa
  put_be(file, 0, 4);
  put_be(file, 0, 2);
  put_text(file, "SSND");
  put_be(file, 8 + data_bytes, 4);
  put_be(file, 0, 4);  // offset
  put_be(file, 0, 4);  // block size
  return file;
}

// Writes `bytes` as the whole of `path`; false when anything failed.
inline bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace bench
