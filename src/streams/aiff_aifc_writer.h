// AiffAifcWriter: the AIFF/AIFC provider's writer. It always writes an AIFC
// header, whatever the codec (16-bit big-endian PCM included), since only
// AIFC can name a compression type for the other codecs.
#pragma once

#include "streams/sound_file_writer.h"

class AiffAifcWriter final : public SoundFileWriter {
 public:
  AiffAifcWriter();
};
