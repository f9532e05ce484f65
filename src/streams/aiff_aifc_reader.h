// The reader of the AIFF/AIFC provider: accepts AIFC and AIFF files.
#pragma once

#include "streams/sound_file_reader.h"

class AiffAifcReader final : public SoundFileReader {
 protected:
  bool acceptsHeaderType(int headerType) const override;
  std::uint32_t providerId() const override;
};
