// The constant facts the providers offer: the sampling rates, each provider's
// codec list (data format codes, in the order they are offered) and the
// phrase that names a codec in a format description.
#pragma once

#include <cstdint>

#include "io/data_format.h"

// Offered to every provider's unfiltered enumeration, ascending, in Hz.
inline constexpr std::uint32_t StandardRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
inline constexpr std::int32_t StandardRateCount = 7;
// Channel counts offered, in this order.
inline constexpr std::uint16_t StandardChannelCounts[] = {1, 2};

// The AIFC writer's thirteen data formats. mus_l24int stands twice (8th and
// 10th): hosts have always been offered the little-endian 24-bit formats twice,
// and enumeration counts depend on it.
inline constexpr std::int32_t AiffCodecs[] = {mus_byte,   mus_ubyte,   mus_mulaw,  mus_alaw,   mus_bshort,
                                              mus_lshort, mus_ubshort, mus_l24int, mus_b24int, mus_l24int,
                                              mus_bint,   mus_lint,    mus_bfloat, mus_bdouble};
inline constexpr std::int32_t AiffCodecCount = 14;

inline constexpr std::int32_t SunCodecs[] = {mus_mulaw,  mus_alaw,   mus_bshort,  mus_bint,
                                             mus_b24int, mus_bfloat, mus_bdouble, mus_lint,
                                             mus_lfloat, mus_bintn,  mus_lintn,   mus_ldouble};
inline constexpr std::int32_t SunCodecCount = 12;

inline constexpr std::int32_t IrcamCodecs[] = {mus_mulaw, mus_alaw, mus_bshort, mus_bint, mus_bfloat};
inline constexpr std::int32_t IrcamCodecCount = 5;

inline constexpr std::int32_t NistCodecs[] = {mus_byte,   mus_mulaw,  mus_bshort, mus_lshort,
                                              mus_b24int, mus_l24int, mus_bint,   mus_lint};
inline constexpr std::int32_t NistCodecCount = 8;

static_assert(sizeof StandardRates / sizeof StandardRates[0] == StandardRateCount);
static_assert(sizeof AiffCodecs / sizeof AiffCodecs[0] == AiffCodecCount);
static_assert(sizeof SunCodecs / sizeof SunCodecs[0] == SunCodecCount);
static_assert(sizeof IrcamCodecs / sizeof IrcamCodecs[0] == IrcamCodecCount);
static_assert(sizeof NistCodecs / sizeof NistCodecs[0] == NistCodecCount);

// The phrase that ends a format description, with its leading blank
// (" signed big-endian 16-bit"); " unexpected" for any code outside 1..19.
const char* codec_phrase(std::int32_t dataFormat);
