// How the AIFC header written for a new file names each data format its
// writer takes: the COMM sample size and the compression type. The header
// writer's golden bytes and the AIFC writer stream are checked against it.
#pragma once

#include <cstdint>

#include "io/data_format.h"

namespace fixture {

struct AifcCodec {
  std::int32_t dataFormat;
  std::uint16_t bits;
  const char* compression;
};

inline constexpr AifcCodec aifc_codecs[] = {
    {mus_bshort, 16, "NONE"},  {mus_mulaw, 8, "ulaw"},   {mus_byte, 8, "NONE"},  {mus_bfloat, 32, "fl32"},
    {mus_bint, 32, "NONE"},    {mus_alaw, 8, "alaw"},    {mus_ubyte, 8, "raw "}, {mus_b24int, 24, "NONE"},
    {mus_bdouble, 64, "fl64"}, {mus_lshort, 16, "sowt"}, {mus_lint, 32, "sowt"}, {mus_ubshort, 16, "raw "},
    {mus_l24int, 24, "sowt"},
};

}  // namespace fixture
