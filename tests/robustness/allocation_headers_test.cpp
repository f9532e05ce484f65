// Header recognition with allocation N failing, for N = 0, 1, 2, ... until
// the read goes through: every refused allocation gives -1 with an
// allocation report, never a half-filled success, and the same file reads
// correctly as soon as memory is there again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "headers/headers.h"
#include "robustness/robustness_support.h"
#include "support/reports.h"
#include "support/sound_files.h"

namespace {

using fixture::Bytes;

// A MARK chunk with `count` markers, id k + 1 at position 100 × (k + 1),
// each named "m" plus its number (a Pascal string padded to an even length).
Bytes mark_chunk(int count) {
  Bytes content;
  content.be16(static_cast<std::uint32_t>(count));
  for (int k = 0; k < count; ++k) {
    std::string name = "m" + std::to_string(k + 1);
    content.be16(static_cast<std::uint32_t>(k + 1)).be32(static_cast<std::uint32_t>(100 * (k + 1)));
    content.u8(static_cast<unsigned>(name.size())).text(name);
    if ((name.size() + 1) % 2 == 1) content.u8(0);
  }
  return fixture::chunk("MARK", content);
}

// The marker arrays only grow, so every AIFF fixture of a process asks for
// more markers than the one before: its read has to allocate.
int next_marker_count() {
  static int count = 8;
  count += 8;
  return count;
}

struct HeaderCase {
  const char* name;
  std::function<Bytes()> file;
  int headerType;
  int chans;
  int srate;
  int dataFormat;
  int samples;
};

const Bytes samples_40 = fixture::be16_samples(std::vector<int>(40, 0x1234));

const HeaderCase header_cases[] = {
    {"AIFF with MARK",
     [] { return fixture::aiff_file(2, 10, 16, 22050, samples_40, mark_chunk(next_marker_count())); },
     mus_aiff, 2, 22050, mus_bshort, 20},
    {"AIFC", [] { return fixture::aifc_file(1, 20, 16, 8000, "NONE", samples_40); }, mus_aifc, 1, 8000,
     mus_bshort, 20},
    {"NeXT", [] { return fixture::next_file(3, 44100, 2, samples_40); }, mus_next, 2, 44100, mus_bshort, 40},
    {"IRCAM", [] { return fixture::ircam_file(16000.0f, 1, 2, samples_40); }, mus_ircam, 1, 16000, mus_bshort,
     40},
    // 20 frames of 2 channels account exactly for the 40 samples: counted as frames.
    {"NIST", [] { return fixture::nist_file(2, 11025, 2, "10", 20, samples_40); }, mus_nist, 2, 11025,
     mus_bshort, 40},
};

void expect_facts(const HeaderCase& row) {
  EXPECT_EQ(mus_header_type(), row.headerType);
  EXPECT_EQ(mus_header_chans(), row.chans);
  EXPECT_EQ(mus_header_srate(), row.srate);
  EXPECT_EQ(mus_header_data_format(), row.dataFormat);
  EXPECT_EQ(mus_header_samples(), row.samples);
}

class AllocationHeaders : public robustness::InitialisedLibrary {};

TEST_F(AllocationHeaders, EveryRefusedAllocationFailsTheReadCleanly) {
  fixture::TempDir dir;
  for (const HeaderCase& row : header_cases) {
    SCOPED_TRACE(row.name);
    std::string path = dir.write("header.snd", row.file());
    fixture::ReportCapture reports;
    int refused = robustness::sweep_allocations(
        [&](int) {
          reports.clear();
          int result = read_header_from_path(path.c_str());
          if (result == 0) {
            expect_facts(row);
            return true;
          }
          EXPECT_EQ(result, -1);
          EXPECT_EQ(reports.last_code(), mus_memory_allocation_failed) << reports.last_text();
          return false;
        },
        [&](int) {
          ASSERT_EQ(read_header_from_path(path.c_str()), 0);
          expect_facts(row);
        });
    // Only the AIFF marker table is allocated while a header is read; the
    // other readers work in the shared header buffer alone.
    EXPECT_EQ(refused, row.headerType == mus_aiff ? 1 : 0);
  }
}

}  // namespace
