// Reading files that libsndfile and SoX write, through the loaded module as a
// host does, and comparing every sample with what libsndfile decodes from the
// same file. Where the module's own rules read a peer's file differently (all
// 32-bit integers taken unscaled, NIST sample counts of all channels, 1-byte
// NIST samples as mu-law), the test states that difference and checks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sfplug/reader_stream.h"
#include "sfplug/stream_provider.h"
#include "support/bytes.h"
#include "support/loaded_module.h"

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>

namespace {

constexpr std::uint32_t aiff_provider = 0, sun_provider = 1, ircam_provider = 2, nist_provider = 3;

using fixture::LoadedModule;

struct Decoded {
  std::uint32_t providerIndex = 99;  // the first provider that read the file (99: none)
  std::int32_t sampleCount = 0;
  std::vector<std::int16_t> samples;
};

// What a host does: GetFileInfo in registry order, then a reader of the
// first provider that answers ResultOk, read to the end in 64 KiB blocks.
Decoded decode_with_module(const LoadedModule& module, const std::string& path) {
  Decoded out;
  for (std::uint32_t i = 0; i < 4; ++i) {
    StreamProvider* provider = module.provider(i);
    FormatRecord record{};
    FileInfoRecord info{};
    if (provider->GetFileInfo(path.c_str(), &record, &info) != ResultOk) continue;
    out.providerIndex = i;
    ReaderStream* reader = nullptr;
    if (provider->CreateReader(&record, &reader) != ResultOk) return out;
    if (reader->Open(path.c_str()) == ResultOk) {
      reader->GetSampleCount(&out.sampleCount);
      std::vector<unsigned char> block(65536);
      std::uint32_t got = 0;
      while (reader->Read(block.data(), static_cast<std::uint32_t>(block.size()), &got) == ResultOk &&
             got > 0) {
        for (std::uint32_t b = 0; b + 1 < got; b += 2) {
          std::int16_t sample;
          std::memcpy(&sample, block.data() + b, 2);
          out.samples.push_back(sample);
        }
      }
    }
    provider->DestroyReader(reader);
    return out;
  }
  return out;
}

std::int16_t saturate16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

// The module's internal sample is 24-bit; a 16-bit sample is its floor >> 8,
// saturated. Each rule turns libsndfile's decoding into that internal sample.
std::int16_t from_pcm_int(std::int32_t peer) { return saturate16(peer >> 16); }  // 8, 16, 24 bits
// 32-bit integers are taken unscaled (mus_bint, mus_lint): almost every
// sample saturates. A designed difference from the peers, which scale them.
std::int16_t from_unscaled_int(std::int32_t peer) { return saturate16(peer >> 8); }
std::int16_t from_float(double x) {
  if (std::isnan(x)) return 0;
  double scaled = std::trunc(x * 8388608.0);
  auto internal = static_cast<std::int64_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
  return saturate16(internal >> 8);
}

// ITU-T G.711 mu-law expansion, for NIST 1-byte samples.
std::int16_t mulaw_expand(std::uint8_t code) {
  unsigned u = ~code & 0xFFu;
  int magnitude = ((static_cast<int>(u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
  return static_cast<std::int16_t>((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

enum class Rule { pcm_int, unscaled_int, floating, nist_mulaw, nist_half_frames, refused };
constexpr std::uint32_t no_provider = 99;

struct PeerFile {
  const char* name;
  int sndfileFormat;  // 0: written by SoX with `soxArguments`
  const char* soxArguments;
  int chans;
  int rate;
  std::uint32_t provider;
  Rule rule;
};

// A signal over the whole range: extremes first, then a deterministic mix.
std::vector<int> test_signal_int(int samples) {
  std::vector<int> out = {INT32_MAX, INT32_MIN, 0, -1, 1 << 16, -(1 << 16)};
  std::uint32_t state = 12345;
  while (static_cast<int>(out.size()) < samples) {
    state = state * 1103515245u + 12345u;
    out.push_back(static_cast<int>(state));
  }
  out.resize(static_cast<std::size_t>(samples));
  return out;
}

std::vector<double> test_signal_float(int samples) {
  std::vector<double> out = {1.5, -1.5, 1.0, -1.0, 0.0, 0.999, -0.25, 1e-9, 100.0, -100.0};
  for (int i = 0; static_cast<int>(out.size()) < samples; ++i) out.push_back(std::sin(i * 0.01) * 1.2);
  out.resize(static_cast<std::size_t>(samples));
  return out;
}

bool write_with_sndfile(const std::string& path, const PeerFile& file, int frames) {
  SF_INFO info{};
  info.channels = file.chans;
  info.samplerate = file.rate;
  info.format = file.sndfileFormat;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  if (out == nullptr) return false;
  int subtype = file.sndfileFormat & SF_FORMAT_SUBMASK;
  sf_count_t written;
  if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
    std::vector<double> signal = test_signal_float(frames * file.chans);
    sf_command(out, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);
    written = sf_writef_double(out, signal.data(), frames);
  } else {
    std::vector<int> signal = test_signal_int(frames * file.chans);
    written = sf_writef_int(out, signal.data(), frames);
  }
  sf_close(out);
  return written == frames;
}

struct PeerDecoding {
  std::vector<int> ints;
  std::vector<double> doubles;
  sf_count_t frames = 0;
};

bool decode_with_sndfile(const std::string& path, PeerDecoding& out) {
  SF_INFO info{};
  SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
  if (in == nullptr) return false;
  out.frames = info.frames;
  std::size_t samples = static_cast<std::size_t>(info.frames * info.channels);
  out.ints.resize(samples);
  out.doubles.resize(samples);
  sf_readf_int(in, out.ints.data(), info.frames);
  sf_seek(in, 0, SEEK_SET);
  sf_readf_double(in, out.doubles.data(), info.frames);
  sf_close(in);
  return true;
}

std::vector<std::int16_t> expected_samples(const PeerFile& file, const PeerDecoding& peer) {
  std::vector<std::int16_t> out;
  std::size_t count = peer.ints.size();
  // NIST's sample_count counts the samples of all channels together; the
  // peer writes frames, so the module reads the first half of a stereo file.
  if (file.rule == Rule::nist_half_frames)
    count = static_cast<std::size_t>(peer.frames / file.chans) * file.chans;
  for (std::size_t i = 0; i < count; ++i) {
    switch (file.rule) {
      case Rule::pcm_int:
      case Rule::nist_half_frames:
        out.push_back(from_pcm_int(peer.ints[i]));
        break;
      case Rule::unscaled_int:
        out.push_back(from_unscaled_int(peer.ints[i]));
        break;
      case Rule::floating:
        out.push_back(from_float(peer.doubles[i]));
        break;
      // NIST 1-byte samples are mu-law to the module; the peer wrote signed bytes.
      case Rule::nist_mulaw:
        out.push_back(mulaw_expand(static_cast<std::uint8_t>(peer.ints[i] >> 24)));
        break;
      case Rule::refused:
        return {};
    }
  }
  return out;
}

const PeerFile peer_files[] = {
    {"aiff_s8.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, nullptr, 1, 8000, aiff_provider, Rule::pcm_int},
    {"aiff_16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, nullptr, 2, 44100, aiff_provider, Rule::pcm_int},
    {"aiff_24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, nullptr, 2, 48000, aiff_provider, Rule::pcm_int},
    {"aiff_32.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, nullptr, 1, 44100, aiff_provider, Rule::unscaled_int},
    {"aifc_sowt.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, nullptr, 2, 22050, aiff_provider,
     Rule::pcm_int},
    {"aifc_fl32.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, nullptr, 2, 44100, aiff_provider, Rule::floating},
    // libsndfile names double compression "FL64", which the AIFC compression
    // table does not hold (only "fl64"): the file is refused, not misread.
    {"aifc_fl64.aiff", SF_FORMAT_AIFF | SF_FORMAT_DOUBLE, nullptr, 1, 44100, no_provider, Rule::refused},
    {"aifc_ulaw.aiff", SF_FORMAT_AIFF | SF_FORMAT_ULAW, nullptr, 1, 8000, aiff_provider, Rule::pcm_int},
    {"sox_16.aiff", 0, "-r 22050 -c 2 -b 16 -e signed-integer", 2, 22050, aiff_provider, Rule::pcm_int},
    {"sox_24.aifc", 0, "-r 44100 -c 1 -b 24 -e signed-integer", 1, 44100, aiff_provider, Rule::pcm_int},
    {"sun_s8.au", SF_FORMAT_AU | SF_FORMAT_PCM_S8, nullptr, 1, 8000, sun_provider, Rule::pcm_int},
    {"sun_16.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, nullptr, 2, 44100, sun_provider, Rule::pcm_int},
    {"sun_24.au", SF_FORMAT_AU | SF_FORMAT_PCM_24, nullptr, 2, 44100, sun_provider, Rule::pcm_int},
    {"sun_32.au", SF_FORMAT_AU | SF_FORMAT_PCM_32, nullptr, 1, 44100, sun_provider, Rule::unscaled_int},
    {"sun_ulaw.au", SF_FORMAT_AU | SF_FORMAT_ULAW, nullptr, 1, 8000, sun_provider, Rule::pcm_int},
    {"sun_alaw.au", SF_FORMAT_AU | SF_FORMAT_ALAW, nullptr, 2, 8000, sun_provider, Rule::pcm_int},
    {"sun_float.au", SF_FORMAT_AU | SF_FORMAT_FLOAT, nullptr, 1, 44100, sun_provider, Rule::floating},
    {"sun_double.au", SF_FORMAT_AU | SF_FORMAT_DOUBLE, nullptr, 2, 44100, sun_provider, Rule::floating},
    {"sox_ulaw.au", 0, "-r 8000 -c 1 -e u-law", 1, 8000, sun_provider, Rule::pcm_int},
    {"ircam_16.irc", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, nullptr, 2, 44100, ircam_provider,
     Rule::pcm_int},
    {"ircam_16le.irc", SF_FORMAT_IRCAM | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, nullptr, 1, 22050,
     ircam_provider, Rule::pcm_int},
    {"ircam_32.irc", SF_FORMAT_IRCAM | SF_FORMAT_PCM_32 | SF_ENDIAN_BIG, nullptr, 1, 44100, ircam_provider,
     Rule::unscaled_int},
    {"ircam_float.irc", SF_FORMAT_IRCAM | SF_FORMAT_FLOAT | SF_ENDIAN_BIG, nullptr, 2, 44100, ircam_provider,
     Rule::floating},
    {"ircam_ulaw.irc", SF_FORMAT_IRCAM | SF_FORMAT_ULAW, nullptr, 1, 8000, ircam_provider, Rule::pcm_int},
    {"ircam_alaw.irc", SF_FORMAT_IRCAM | SF_FORMAT_ALAW, nullptr, 1, 8000, ircam_provider, Rule::pcm_int},
    {"nist_16.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, nullptr, 1, 16000, nist_provider, Rule::pcm_int},
    {"nist_16be.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, nullptr, 1, 8000, nist_provider,
     Rule::pcm_int},
    {"nist_24.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_24, nullptr, 1, 16000, nist_provider, Rule::pcm_int},
    {"nist_32.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_32, nullptr, 1, 16000, nist_provider, Rule::unscaled_int},
    {"nist_ulaw.nist", SF_FORMAT_NIST | SF_FORMAT_ULAW, nullptr, 1, 8000, nist_provider, Rule::pcm_int},
    {"nist_s8.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_S8, nullptr, 1, 8000, nist_provider, Rule::nist_mulaw},
    {"nist_stereo.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, nullptr, 2, 16000, nist_provider,
     Rule::nist_half_frames},
};

class ReadPeerFiles : public ::testing::TestWithParam<PeerFile> {
 protected:
  static constexpr int frames = 3000;
  fixture::TempDir dir;
};

TEST_P(ReadPeerFiles, EverySampleMatchesThePeersDecoding) {
  const PeerFile& file = GetParam();
  LoadedModule module;
  ASSERT_TRUE(module.loaded());
  ASSERT_EQ(module.count(), 4u);
  std::string path = dir.file(file.name);
  if (file.sndfileFormat != 0) {
    ASSERT_TRUE(write_with_sndfile(path, file, frames)) << sf_strerror(nullptr);
  } else {
    std::string command =
        std::string("sox -n ") + file.soxArguments + " " + path + " synth 0.1 sine 440 sine 660 2>/dev/null";
    if (fixture::run_command(command) != 0) GTEST_SKIP() << "sox is not available";
  }
  PeerDecoding peer;
  ASSERT_TRUE(decode_with_sndfile(path, peer));
  Decoded decoded = decode_with_module(module, path);
  ASSERT_EQ(decoded.providerIndex, file.provider);
  if (file.rule == Rule::nist_half_frames) {
    EXPECT_EQ(decoded.sampleCount, peer.frames);
  }
  std::vector<std::int16_t> expected = expected_samples(file, peer);
  ASSERT_EQ(decoded.samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(decoded.samples[i], expected[i]) << "sample " << i << " of " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(Peers, ReadPeerFiles, ::testing::ValuesIn(peer_files),
                         [](const ::testing::TestParamInfo<PeerFile>& param) {
                           std::string name = param.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace

#endif  // SFPLUG_HAVE_SNDFILE
