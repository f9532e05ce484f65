// HeaderTypeWriter: the writer of the Sun/NeXT, IRCAM and NIST providers,
// built with its provider's header type, extension and name.
#pragma once

#include <cstdint>

#include "streams/sound_file_writer.h"

class HeaderTypeWriter final : public SoundFileWriter {
 public:
  // `extension` and `providerName` are the provider's static texts, not copied.
  HeaderTypeWriter(std::int32_t headerType, const char* extension, const char* providerName);
};
