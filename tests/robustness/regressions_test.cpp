// Inputs that once broke the module, each rebuilt here from a description of
// its bytes: one row per finding, with what the header reader must make of
// it and how many samples a reader stream may deliver.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "robustness/robustness_support.h"
#include "support/sound_files.h"

namespace {

using fixture::Bytes;

struct Regression {
  const char* what;
  std::function<Bytes()> bytes;
  int registryIndex;  // the provider that reads it
  int headerSamples;  // mus_header_samples after read_header_from_path, or -1 when the read fails
  std::size_t deliveredSamples;
};

// An AIFC file (FORM, FVER, COMM with 2 channels, 12 frames, 16-bit, then
// SSND) cut right after the SSND chunk's size field, before its offset and
// block-size words.
Bytes aifc_cut_inside_ssnd() {
  Bytes whole =
      fixture::aifc_file(2, 12, 16, 8000, "NONE", fixture::be16_samples(std::vector<int>(24, 0x0101)));
  std::size_t ssnd = 0;
  while (ssnd + 4 <= whole.size() &&
         !(whole[ssnd] == 'S' && whole[ssnd + 1] == 'S' && whole[ssnd + 2] == 'N'))
    ++ssnd;
  Bytes cut;
  for (std::size_t i = 0; i < ssnd + 8; ++i) cut.u8(whole[i]);
  return cut;
}

const Regression regressions[] = {
    // COMM claims 40 samples but there is no SSND chunk: without a data
    // location the reader once delivered the file's own header bytes,
    // from offset 0, as 40 samples of sound.
    {"AIFF with COMM and no SSND",
     [] {
       return fixture::container(
           "FORM", "AIFF",
           fixture::comm_chunk(2, 20, 16, 8000).append(fixture::chunk("COMT", Bytes{}.be16(0))));
     },
     0, 0, 0},
    // The truncation sweep's find: the same, for an SSND chunk whose offset
    // field lies past the end of the file.
    {"AIFC cut inside the SSND chunk header", aifc_cut_inside_ssnd, 0, 0, 0},
    // Found by fuzz_read_under_memory_failure: a Sun header whose data
    // location word has its top bit set (0xA3640000, negative as the signed
    // offset it is read as), a data size of 0x60000000 bytes, encoding 30
    // (little-endian 32-bit), 8000 Hz, one channel, then 44 bytes of 0xFF.
    // The Sun reader delivered the file from offset 0, header and all.
    {"Sun header with a negative data location",
     [] {
       return Bytes{}
           .text(".snd")
           .be32(0xA3640000u)
           .be32(0x60000000u)
           .be32(30)
           .be32(8000)
           .be32(1)
           .fill(44, 0xFF);
     },
     1, 0x60000000 / 4, 0},
};

class Regressions : public robustness::InitialisedLibrary {};

TEST_F(Regressions, EachInputReadsCleanly) {
  fixture::TempDir dir;
  for (const Regression& row : regressions) {
    SCOPED_TRACE(row.what);
    std::string path =
        dir.write(std::string("regression-") + std::to_string(&row - regressions) + ".snd", row.bytes());
    int read = read_header_from_path(path.c_str());
    EXPECT_EQ(read == 0 ? mus_header_samples() : -1, row.headerSamples);
    auto provider = robustness::make_provider(robustness::provider_kinds[row.registryIndex]);
    std::vector<std::int16_t> samples;
    fixture::read_through(*provider, path, samples);
    EXPECT_EQ(samples.size(), row.deliveredSamples);
    robustness::expect_no_descriptor_registered();
  }
}

}  // namespace
