// Files of the further header types that SoX (its command line) and
// libsndfile (linked) write at test time, read by our header reader.
// Channels and rate come from the peer reading the same file (libsndfile
// where it reads the type, else `sox --i`); frames likewise; the data
// location from the file's own layout.
//
// Where our reader's rules differ from the peers by design, the rows say so:
// - WAVE_FORMAT_EXTENSIBLE (tag 0xFFFE, SoX's choice for 24 and 32 bits)
//   has no data format: bytes count as samples.
// - A WAVE float of 64 bits reads as mus_lfloat (the tag alone decides).
// - VOC: the sound block's data counts from block + 6 with size length - 1,
//   for type 9 blocks too (whose parameters are 12 bytes, not 2).
// - TX-16W: the rate is the nominal one of its rate code (33000 where SoX
//   says 33333); samples come from the file length (12 bits per sample).
//
// No peer here writes SoundFont, AVI, ASF, SD1, Gravis, Comdisco, Goldwave,
// DiamondWare, SRFS, CSRE, snack SMP, ESPS, SPPACK, INRS, SBStudioII,
// Farandole, SDX, Delusion, SY-85/99, Kurzweil, Ultratracker, ST3, Covox,
// SPL, DeskMate, ADC/OGI, QuickTime or CSL files: those are covered by the
// byte fixtures of tests/headers/other_formats_*_test.cpp only. SoX's "prc"
// is Psion Record, a different format from the PSION alaw type ("wve").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "support/bytes.h"
#include "support/peer_files.h"

#ifdef SFPLUG_HAVE_SNDFILE
#include <sndfile.h>

namespace {

// Where the samples start, by the type's layout.
enum class Layout { riff_data, iff_body, iff_mdat, voc_block, pvf_line, fixed };
// How the expected sample count is found.
enum class Count { frames_times_chans, file_bytes_after_data, mdat_bytes, voc_rule, tx16_rule };

struct PeerCase {
  const char* label;
  const char* soxArgs;  // SoX options before the file name; null: written by libsndfile
  const char* extension;
  int sndfileFormat;
  int headerType;
  int dataFormat;
  Layout layout;
  int fixedLocation = 0;
  Count count = Count::frames_times_chans;
  int nominalRate = 0;  // where our rate is not the peer's
};

constexpr int wav = SF_FORMAT_WAV, svx = SF_FORMAT_SVX, voc = SF_FORMAT_VOC, avr = SF_FORMAT_AVR;
constexpr int paf = SF_FORMAT_PAF, pvf = SF_FORMAT_PVF, wve = SF_FORMAT_WVE;
constexpr int big = SF_ENDIAN_BIG, little = SF_ENDIAN_LITTLE;

const PeerCase peer_cases[] = {
    {"sox wav u8", "-c 1 -b 8 -e unsigned", "wav", 0, mus_riff, mus_ubyte, Layout::riff_data},
    {"sox wav 16", "-c 2 -b 16", "wav", 0, mus_riff, mus_lshort, Layout::riff_data},
    {"sox wav 32 extensible", "-c 2 -b 32", "wav", 0, mus_riff, -1, Layout::riff_data, 0,
     Count::file_bytes_after_data},
    {"sox wav float", "-c 2 -e floating-point -b 32", "wav", 0, mus_riff, mus_lfloat, Layout::riff_data},
    {"sox wav mulaw", "-c 1 -e u-law", "wav", 0, mus_riff, mus_mulaw, Layout::riff_data},
    {"sox wav alaw", "-c 2 -e a-law", "wav", 0, mus_riff, mus_alaw, Layout::riff_data},
    {"sox wav 24 extensible", "-c 1 -b 24", "wav", 0, mus_riff, -1, Layout::riff_data, 0,
     Count::file_bytes_after_data},
    {"sox rifx 16", "-c 2 -b 16 -B", "wav", 0, mus_riff, mus_bshort, Layout::riff_data},
    {"sox 8svx mono", "-c 1 -b 8", "8svx", 0, mus_svx8, mus_byte, Layout::iff_body},
    {"sox 8svx stereo", "-c 2 -b 8", "8svx", 0, mus_svx8, mus_byte, Layout::iff_body},
    {"sox maud 16 stereo", "-c 2 -b 16", "maud", 0, mus_maud, mus_bshort, Layout::iff_mdat, 0,
     Count::mdat_bytes},
    {"sox maud u8", "-c 1 -b 8 -e unsigned", "maud", 0, mus_maud, mus_ubyte, Layout::iff_mdat, 0,
     Count::mdat_bytes},
    {"sox maud mulaw", "-c 1 -e u-law", "maud", 0, mus_maud, mus_mulaw, Layout::iff_mdat, 0,
     Count::mdat_bytes},
    {"sox voc u8", "-c 1 -b 8", "voc", 0, mus_voc, mus_ubyte, Layout::voc_block, 0, Count::voc_rule},
    {"sox voc 16 stereo", "-c 2 -b 16", "voc", 0, mus_voc, mus_lshort, Layout::voc_block, 0, Count::voc_rule},
    {"sox avr 16 stereo", "-c 2 -b 16", "avr", 0, mus_avr, mus_bshort, Layout::fixed, 128},
    {"sox avr 8", "-c 1 -b 8", "avr", 0, mus_avr, mus_byte, Layout::fixed, 128},
    {"sox avr 96000 Hz", "-r 96000 -c 1 -b 16", "avr", 0, mus_avr, mus_bshort, Layout::fixed, 128},
    {"sox pvf 16", "-c 1 -b 16", "pvf", 0, mus_portable_voice_format, mus_bshort, Layout::pvf_line},
    {"sox pvf 8 stereo", "-c 2 -b 8", "pvf", 0, mus_portable_voice_format, mus_byte, Layout::pvf_line},
    {"sox smp", "-c 1 -b 16", "smp", 0, mus_smp, mus_lshort, Layout::fixed, 116},
    {"sox sndt", "-c 1 -b 8", "sndt", 0, mus_sndt, mus_ubyte, Layout::fixed, 126},
    {"sox txw", "-r 33000 -c 1", "txw", 0, mus_tx_16, -1, Layout::fixed, 32, Count::tx16_rule, 33000},
    {"sox paf big-endian", "-c 2 -b 16", "paf", 0, mus_ensoniq_paris, mus_bshort, Layout::fixed, 2048},
    {"sox fap little-endian", "-c 1 -b 16", "fap", 0, mus_ensoniq_paris, mus_lshort, Layout::fixed, 2048},
    {"sox wve", "-c 1", "wve", 0, mus_psion, mus_alaw, Layout::fixed, 32},

    {"sndfile wav u8", nullptr, "wav", wav | SF_FORMAT_PCM_U8, mus_riff, mus_ubyte, Layout::riff_data},
    {"sndfile wav 16", nullptr, "wav", wav | SF_FORMAT_PCM_16, mus_riff, mus_lshort, Layout::riff_data},
    {"sndfile wav 24", nullptr, "wav", wav | SF_FORMAT_PCM_24, mus_riff, mus_l24int, Layout::riff_data},
    {"sndfile wav 32", nullptr, "wav", wav | SF_FORMAT_PCM_32, mus_riff, mus_lint, Layout::riff_data},
    {"sndfile wav float", nullptr, "wav", wav | SF_FORMAT_FLOAT, mus_riff, mus_lfloat, Layout::riff_data},
    {"sndfile wav double as float", nullptr, "wav", wav | SF_FORMAT_DOUBLE, mus_riff, mus_lfloat,
     Layout::riff_data, 0, Count::file_bytes_after_data},
    {"sndfile wav ulaw", nullptr, "wav", wav | SF_FORMAT_ULAW, mus_riff, mus_mulaw, Layout::riff_data},
    {"sndfile wav alaw", nullptr, "wav", wav | SF_FORMAT_ALAW, mus_riff, mus_alaw, Layout::riff_data},
    {"sndfile rifx 16", nullptr, "wav", wav | SF_FORMAT_PCM_16 | big, mus_riff, mus_bshort,
     Layout::riff_data},
    {"sndfile rifx 24", nullptr, "wav", wav | SF_FORMAT_PCM_24 | big, mus_riff, mus_b24int,
     Layout::riff_data},
    {"sndfile 8svx", nullptr, "8svx", svx | SF_FORMAT_PCM_S8, mus_svx8, mus_byte, Layout::iff_body},
    {"sndfile voc u8", nullptr, "voc", voc | SF_FORMAT_PCM_U8, mus_voc, mus_ubyte, Layout::voc_block, 0,
     Count::voc_rule},
    {"sndfile voc 16", nullptr, "voc", voc | SF_FORMAT_PCM_16, mus_voc, mus_lshort, Layout::voc_block, 0,
     Count::voc_rule},
    {"sndfile avr 16", nullptr, "avr", avr | SF_FORMAT_PCM_16, mus_avr, mus_bshort, Layout::fixed, 128},
    {"sndfile avr 8", nullptr, "avr", avr | SF_FORMAT_PCM_S8, mus_avr, mus_byte, Layout::fixed, 128},
    {"sndfile paf big-endian", nullptr, "paf", paf | SF_FORMAT_PCM_16 | big, mus_ensoniq_paris, mus_bshort,
     Layout::fixed, 2048},
    {"sndfile paf little-endian", nullptr, "paf", paf | SF_FORMAT_PCM_16 | little, mus_ensoniq_paris,
     mus_lshort, Layout::fixed, 2048},
    {"sndfile paf 8", nullptr, "paf", paf | SF_FORMAT_PCM_S8 | big, mus_ensoniq_paris, mus_byte,
     Layout::fixed, 2048},
    {"sndfile pvf 16", nullptr, "pvf", pvf | SF_FORMAT_PCM_16, mus_portable_voice_format, mus_bshort,
     Layout::pvf_line},
    {"sndfile pvf 32", nullptr, "pvf", pvf | SF_FORMAT_PCM_32, mus_portable_voice_format, mus_bint,
     Layout::pvf_line},
    {"sndfile wve", nullptr, "wve", wve | SF_FORMAT_ALAW, mus_psion, mus_alaw, Layout::fixed, 32},
};

constexpr int sndfile_rate = 8000;
constexpr int sndfile_frames = 1103;

// WVE and 8SVX are mono only; every other type here takes two channels.
int sndfile_channels(int format) {
  int type = format & SF_FORMAT_TYPEMASK;
  return type == wve || type == svx ? 1 : 2;
}

constexpr int sox_rate = 8000;

bool write_peer_file(const std::string& path, const PeerCase& c) {
  if (c.soxArgs != nullptr) return fixture::write_with_sox(path, sox_rate, c.soxArgs);
  return fixture::write_with_sndfile(path, c.sndfileFormat, sndfile_channels(c.sndfileFormat), sndfile_rate,
                                     sndfile_frames);
}

struct PeerFacts {
  int chans = 0;
  int srate = 0;
  std::int64_t frames = 0;
};

// libsndfile where it reads the type, else SoX's own description.
bool peer_facts(const std::string& path, PeerFacts* facts) {
  SF_INFO info{};
  if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info)) {
    sf_close(file);
    *facts = {info.channels, info.samplerate, info.frames};
    return true;
  }
  auto ask = [&](const char* option) {
    return std::atoll(fixture::capture_command("sox --i " + std::string(option) + " '" + path + "'").c_str());
  };
  *facts = {static_cast<int>(ask("-c")), static_cast<int>(ask("-r")), ask("-s")};
  return facts->chans > 0;
}

std::uint32_t le32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

std::uint32_t be32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
         b[at + 3];
}

std::int64_t find_tag(const std::vector<std::uint8_t>& b, const char* tag, std::size_t from) {
  for (std::size_t at = from; at + 4 <= b.size(); ++at)
    if (std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at)))
      return static_cast<std::int64_t>(at);
  return -1;
}

std::int64_t voc_block_length(const std::vector<std::uint8_t>& b, std::size_t block) {
  return b[block + 1] | (b[block + 2] << 8) | (b[block + 3] << 16);
}

// The first sound block (type 1 or 9), walking the chain from the header's
// offset word at 20 (libsndfile puts an extended block before a stereo one).
std::size_t voc_sound_block(const std::vector<std::uint8_t>& b) {
  std::size_t block = b[20] | (b[21] << 8);
  while (block + 4 <= b.size() && b[block] != 1 && b[block] != 9)
    block += 4 + static_cast<std::size_t>(voc_block_length(b, block));
  return block;
}

std::int64_t data_location_of(const std::vector<std::uint8_t>& b, const PeerCase& c) {
  switch (c.layout) {
    case Layout::riff_data:
      return find_tag(b, "data", 12) + 8;
    case Layout::iff_body:
      return find_tag(b, "BODY", 12) + 8;
    case Layout::iff_mdat:
      return find_tag(b, "MDAT", 12) + 8;
    case Layout::voc_block:
      return static_cast<std::int64_t>(voc_sound_block(b)) + 6;
    case Layout::pvf_line:  // "PVF1\n" then "chans rate bits\n"
      for (std::size_t at = 6; at < b.size(); ++at)
        if (b[at] == '\n') return static_cast<std::int64_t>(at) + 1;
      return -1;
    case Layout::fixed:
      return c.fixedLocation;
  }
  return -1;
}

std::int64_t expected_samples(const std::vector<std::uint8_t>& b, const PeerCase& c, const PeerFacts& peer) {
  std::int64_t bytes_per_sample = mus_data_format_bytes_per_sample(c.dataFormat);
  switch (c.count) {
    case Count::frames_times_chans:
      return peer.frames * peer.chans;
    case Count::file_bytes_after_data:
      return (le32_at(b, static_cast<std::size_t>(find_tag(b, "data", 12) + 4))) / bytes_per_sample;
    case Count::mdat_bytes:  // SoX does not report a MAUD file's length
      return be32_at(b, static_cast<std::size_t>(find_tag(b, "MDAT", 12) + 4)) / bytes_per_sample;
    case Count::voc_rule: {
      return (voc_block_length(b, voc_sound_block(b)) - 1) / bytes_per_sample;
    }
    case Count::tx16_rule:
      return (static_cast<std::int64_t>(b.size()) - 32) * 2 / 3;
  }
  return -1;
}

TEST(OtherFormatsInterop, ReadsWhatThePeersWrite) {
  ASSERT_EQ(initialize_header_state(), 0);
  fixture::TempDir dir;
  bool sox = fixture::have_sox();
  if (!sox) std::cout << "SoX is not installed: its rows are not checked\n";
  int index = 0;
  for (const PeerCase& c : peer_cases) {
    SCOPED_TRACE(c.label);
    if (c.soxArgs != nullptr && !sox) continue;
    std::string path = dir.file("peer" + std::to_string(index++) + "." + c.extension);
    ASSERT_TRUE(write_peer_file(path, c));
    PeerFacts peer;
    ASSERT_TRUE(peer_facts(path, &peer));
    std::vector<std::uint8_t> bytes = fixture::read_file(path);

    ASSERT_EQ(read_header_from_path(path.c_str()), 0);
    EXPECT_EQ(mus_header_type(), c.headerType);
    EXPECT_EQ(mus_header_chans(), peer.chans);
    EXPECT_EQ(mus_header_srate(), c.nominalRate != 0 ? c.nominalRate : peer.srate);
    EXPECT_EQ(mus_header_data_format(), c.dataFormat);
    EXPECT_EQ(mus_header_data_location(), data_location_of(bytes, c));
    EXPECT_EQ(mus_header_samples(), expected_samples(bytes, c, peer));
    EXPECT_EQ(mus_header_true_file_length(), static_cast<int>(bytes.size()));
  }
}

}  // namespace
#endif  // SFPLUG_HAVE_SNDFILE
