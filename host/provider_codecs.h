// What a provider writes, as the host learns it through the module: its
// codecs in the provider's own order, the codec convert picks by default, and
// the checks that refuse a writer's format before any file is created.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sfplug/records.h"

class StreamProvider;

struct ProviderCodec {
  int dataFormat = 0;
  std::string name;         // as -c takes it: "bshort", "mulaw", ...
  std::string description;  // the provider's phrase: "signed big-endian 16-bit"
};

// The codecs of `provider` in the order its enumeration offers them, each once.
std::vector<ProviderCodec> provider_codecs(StreamProvider& provider);

// "mulaw, alaw, bshort, ..." for a refusal message.
std::string codec_names(const std::vector<ProviderCodec>& codecs);

// The codec phrase of the provider's DescribeFormat text for `record`: the
// text is "<name> <Mono|Stereo> <rate> <phrase>", and none of the first three
// holds a blank. Empty when the provider describes nothing.
std::string codec_phrase(StreamProvider& provider, const FormatRecord& record);

// Bits per sample of a data format in the file: 8 for the G.711 codecs, 12
// for l12int, the width of the stored sample otherwise; 0 for an unknown code.
int codec_bits(int dataFormat);

// The codec convert writes when none is given: `sourceCodec` when the
// provider offers it, otherwise the provider's 16-bit linear codec in its
// usual byte order (the first 16-bit signed codec it offers, little-endian
// for NIST, whose files are mostly written on little-endian machines).
int default_codec(StreamProvider& provider, int sourceCodec);

// Why `provider` cannot write `pcm` in `codec`, checked before any file is
// created: a codec the provider does not offer (the message lists those it
// does), a rate beyond what its header holds, or a format CheckWriterFormat
// refuses. Empty when the format can be written; `record` is then the
// writer's record.
std::string writer_refusal(StreamProvider& provider, const WAVEFORMATEX& pcm, int codec,
                           FormatRecord& record);

// The highest rate any header holds: every one stores it in a signed 32-bit field.
inline constexpr std::uint32_t max_header_rate = 2147483647u;
