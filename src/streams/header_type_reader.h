// The reader of a header-type provider: accepts only files of the one header
// type it was built with (Sun/NeXT, IRCAM or NIST).
#pragma once

#include "streams/sound_file_reader.h"

class HeaderTypeReader final : public SoundFileReader {
 public:
  explicit HeaderTypeReader(int acceptedType) : headerType(acceptedType) {}

 protected:
  bool acceptsHeaderType(int type) const override;
  std::uint32_t providerId() const override;

 private:
  int headerType;
};
