// What the Windows test host and its Linux reference side share: the fixed
// input, the list of provider × codec cases (one per codec each provider
// offers, in enumeration order), and writing and decoding a file through the
// module exactly as a host does. Only the host interface is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfplug/sfplug.h"

namespace wintest {

struct Module {
  GetProviderCountFunction count = nullptr;
  GetProviderFunction provider = nullptr;
};

// The PCM every case writes: 16-bit stereo at 22050 Hz.
inline constexpr std::uint16_t inputChannels = 2;
inline constexpr std::uint32_t inputRate = 22050;
inline constexpr std::uint32_t inputFrames = 3000;
WAVEFORMATEX input_format();
// Interleaved samples. The first ones hold the bytes a text-mode file would
// alter (CR LF, LF CR, Ctrl-Z) and both extremes; the rest come from an
// integer formula, so both sides make the same bytes.
std::vector<std::int16_t> fixed_input();

struct CodecCase {
  std::uint32_t providerIndex = 0;
  FormatRecord record{};  // from EnumerateFormats with the input format as filter
  std::string name;       // "<extension>_<codec index>", e.g. "aif_03"
  std::string extension;  // without the dot
  std::string file_name() const { return name + "." + extension; }
};
std::vector<CodecCase> codec_cases(const Module& module);

// Writes `input` into `path` through CreateWriter and the writer's slots,
// in pieces of a few hundred frames; false (with `error` set) on any refusal.
bool write_case(const Module& module, const CodecCase& c, const std::string& path,
                const std::vector<std::int16_t>& input, std::string& error);
// Reads `path` through GetFileInfo, CreateReader and Read to its end.
bool decode_file(const Module& module, std::uint32_t providerIndex, const std::string& path,
                 std::vector<std::uint8_t>& pcm, std::string& error);

bool read_bytes(const std::string& path, std::vector<std::uint8_t>& bytes);
bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace wintest
