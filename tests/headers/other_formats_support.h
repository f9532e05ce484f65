// Reading byte fixtures of the further header types through the dispatcher,
// so that recognition and the type's reader are covered together.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "headers/headers.h"
#include "headers/other_readers.h"
#include "support/bytes.h"

namespace other_formats {

// The facts every reader sets.
struct Facts {
  std::int64_t data_location;
  int chans;
  int srate;
  int data_format;
  std::int64_t samples;
};

// Reads the file through the dispatcher and checks that it recognised the type.
inline int read_as(const std::string& path, int header_type) {
  EXPECT_EQ(initialize_header_state(), 0);
  int result = read_header_from_path(path.c_str());
  EXPECT_EQ(mus_header_type(), header_type) << path;
  return result;
}

inline Facts facts_now() {
  return {mus_header_data_location(), mus_header_chans(), mus_header_srate(), mus_header_data_format(),
          mus_header_samples()};
}

inline void expect_facts(const Facts& expected, const std::string& what) {
  Facts got = facts_now();
  EXPECT_EQ(got.data_location, expected.data_location) << what << ": data_location";
  EXPECT_EQ(got.chans, expected.chans) << what << ": chans";
  EXPECT_EQ(got.srate, expected.srate) << what << ": srate";
  EXPECT_EQ(got.data_format, expected.data_format) << what << ": data_format";
  EXPECT_EQ(got.samples, expected.samples) << what << ": samples";
}

// One row of the table: a fixture, the type it must be recognised as, the
// facts its reader must find, and any further checks.
struct Case {
  std::string name;
  int header_type;
  std::function<fixture::Bytes()> build;
  Facts expected;
  int result = 0;
  std::string report{};  // part of the error report the read must make; empty: none
  std::function<void()> also{};
};

// The text of the reports made while a fixture is read.
inline std::string& captured_reports() {
  static std::string text;
  return text;
}

inline int capture_report(int, const char* text) {
  captured_reports() += text;
  return 0;
}

inline void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
inline std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class OtherFormats : public ::testing::TestWithParam<Case> {};

// The tables of the test files, for the tests that run every fixture again
// (through sfhost, or cut and bent as a corpus).
std::vector<Case> riff_cases();
std::vector<Case> fixed_layout_cases();
std::vector<Case> scanned_cases();

inline std::vector<Case> all_cases() {
  std::vector<Case> all = riff_cases();
  for (auto* table : {fixed_layout_cases, scanned_cases})
    for (Case& c : table()) all.push_back(std::move(c));
  return all;
}

}  // namespace other_formats
