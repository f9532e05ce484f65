// Sound files written at test time by the peers, SoX and libsndfile, for our
// readers to meet: a short tone from sox, a ramp from libsndfile.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/bytes.h"

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace fixture {

// True when sox is on the PATH.
inline bool have_sox() { return run_command("command -v sox >/dev/null 2>&1") == 0; }

// 0.05 seconds of a 440 Hz sine at `rate`, written by sox in the output
// format its `options` name.
inline bool write_with_sox(const std::string& path, int rate, const char* options) {
  std::string command =
      "sox -n -r " + std::to_string(rate) + " " + options + " '" + path + "' synth 0.05 sine 440 2>/dev/null";
  return run_command(command) == 0;
}

#ifdef SFPLUG_HAVE_SNDFILE
// `frames` frames of `channels` channels written by libsndfile in `format`:
// 16-bit values (i x 37) mod 20000 - 10000, sample i counted over all channels.
inline bool write_with_sndfile(const std::string& path, int format, int channels, int rate, int frames) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<short> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<short>((i * 37) % 20000 - 10000);
  sf_count_t written = sf_writef_short(file, samples.data(), frames);
  sf_close(file);
  return written == frames;
}
#endif

}  // namespace fixture
