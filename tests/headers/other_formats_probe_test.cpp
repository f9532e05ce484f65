// End to end: sfhost probe describes a fixture of every further header type
// with the type's name and the facts its reader finds, and sfhost info
// declines each of them with a one-line reason (the providers read only
// AIFF/AIFC, Sun/NeXT, IRCAM and NIST files).
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "other_formats_support.h"
#include "support/bytes.h"

namespace {

using other_formats::Case;

// Every header type whose reader lives beside the AIFF, NeXT, IRCAM and NIST ones.
constexpr int further_types[] = {
    mus_riff,
    mus_svx8,
    mus_maud,
    mus_csl,
    mus_soundfont,
    mus_avi,
    mus_smp,
    mus_sndt,
    mus_voc,
    mus_avr,
    mus_sound_designer_1,
    mus_psion,
    mus_gravis_ultrasound_patch,
    mus_comdisco_spw_signal,
    mus_goldwave_sample,
    mus_diamondware,
    mus_srfs,
    mus_csre_adf,
    mus_snack_smp,
    mus_esps,
    mus_sppack,
    mus_inrs,
    mus_portable_voice_format,
    mus_sbstudioii,
    mus_farandole,
    mus_sample_dump,
    mus_delusion,
    mus_tx_16,
    mus_sy_85,
    mus_sy_99,
    mus_kurzweil_2000,
    mus_ultratracker,
    mus_digiplayer_st3,
    mus_covox_v8,
    mus_ensoniq_paris,
    mus_digitracker_spl,
    mus_deskmate,
    mus_deskmate_2500,
    mus_adc_ogi,
    mus_quicktime,
    mus_asf,
};

// The first readable fixture of each type.
std::map<int, Case> one_per_type() {
  std::map<int, Case> chosen;
  // Rows whose read must fail are skipped, since the tests below compare the facts of a successful
  // read. Of the rest, the first listed for a type wins, and the map then orders the files by type
  // number.
  for (Case& c : other_formats::all_cases())
    if (c.result == 0 && chosen.count(c.header_type) == 0) chosen.emplace(c.header_type, std::move(c));
  return chosen;
}

// paths and cases run in parallel: index i in both is the i-th file named in arguments. The tests
// rely on this to match sfhost's i-th answer to its case.
struct Written {
  std::vector<std::string> paths;
  std::vector<Case> cases;
  std::string arguments;
};

Written write_all(const fixture::TempDir& dir) {
  Written written;
  for (auto& [type, c] : one_per_type()) {
    std::string path = dir.write(c.name, c.build());
    // The leading space matters, because run_sfhost puts the arguments straight after --json. The
    // quotes keep a path with spaces one word for the shell; a single quote inside a path would
    // end them early.
    written.arguments += " '" + path + "'";
    written.paths.push_back(path);
    written.cases.push_back(c);
  }
  return written;
}

// Standard error is dropped. Output that is not JSON makes parse throw, which fails the test
// before it looks at the status.
nlohmann::json run_sfhost(const std::string& command, const std::string& arguments, int* status) {
  std::string out = fixture::capture_command(
      std::string(SFHOST_PATH) + " " + command + " --json" + arguments + " 2>/dev/null", status);
  return nlohmann::json::parse(out);
}

TEST(OtherFormatsProbe, EveryFurtherTypeHasAFixture) {
  std::map<int, Case> chosen = one_per_type();
  // A type whose fixtures are all rejected counts 0 here, just like one with no fixture, so each
  // type needs a row with result 0. Without this check the tests below would pass over such a type
  // in silence.
  for (int type : further_types) EXPECT_EQ(chosen.count(type), 1u) << mus_header_type_name(type);
}

TEST(OtherFormatsProbe, ProbeNamesEachTypeAndItsFacts) {
  fixture::TempDir dir;
  Written written = write_all(dir);
  int status = -1;
  nlohmann::json files = run_sfhost("probe", written.arguments, &status);
  EXPECT_EQ(status, 0);
  // Answers are matched by position, so a differing count ends the test before the loop can pair a
  // file with the wrong case.
  ASSERT_EQ(files.size(), written.cases.size());
  for (std::size_t i = 0; i < written.cases.size(); ++i) {
    const Case& c = written.cases[i];
    const nlohmann::json& file = files[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file["path"], written.paths[i]);
    EXPECT_EQ(file["headerType"], c.header_type);
    EXPECT_EQ(file["headerTypeName"], mus_header_type_name(c.header_type));
    EXPECT_EQ(file["dataFormat"], c.expected.data_format);
    EXPECT_EQ(file["chans"], c.expected.chans);
    EXPECT_EQ(file["srate"], c.expected.srate);
    EXPECT_EQ(file["dataLocation"], c.expected.data_location);
    EXPECT_EQ(file["samples"], c.expected.samples);
  }
}

TEST(OtherFormatsProbe, InfoDeclinesEachWithAOneLineReason) {
  fixture::TempDir dir;
  Written written = write_all(dir);
  int status = -1;
  nlohmann::json files = run_sfhost("info", written.arguments, &status);
  // Declined files make the exit status 1, yet the output must still hold one entry per file.
  EXPECT_EQ(status, 1);
  ASSERT_EQ(files.size(), written.cases.size());
  for (std::size_t i = 0; i < written.cases.size(); ++i) {
    SCOPED_TRACE(written.cases[i].name);
    // This has to stop the test, because turning a missing error into a string would throw.
    ASSERT_TRUE(files[i].contains("error"));
    std::string reason = files[i]["error"];
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    EXPECT_FALSE(files[i].contains("provider"));
  }
}

}  // namespace
