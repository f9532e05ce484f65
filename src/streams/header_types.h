// The header types of the files the header-type streams read and write,
// named as their providers know them. The values are the sound-file library's
// header type codes; a header-type provider's identifier is built from them.
#pragma once

#include <cstdint>

#include "headers/header_type.h"

inline constexpr std::int32_t SunHeaderType = mus_next;
inline constexpr std::int32_t IrcamHeaderType = mus_ircam;
inline constexpr std::int32_t NistHeaderType = mus_nist;
