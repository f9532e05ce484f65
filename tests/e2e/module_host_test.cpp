// sfhost's first two commands, run as a user would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace {

using fixture::lines_of;

std::string sfhost(const std::string& arguments, int* status) {
  return fixture::capture_command(std::string(SFHOST_PATH) + " " + arguments + " 2>/dev/null", status);
}

TEST(HostProviders, OneLinePerProviderInRegistryOrder) {
  int status = -1;
  std::vector<std::string> lines = lines_of(sfhost("providers", &status));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 4u);
  const char* ids[] = {"0x11120000", "0x11130000", "0x1113000E", "0x11130004"};
  const char* names[] = {"AIFF/AIFC", "Sun", "IRCAM", "NIST"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].rfind(std::to_string(i) + " ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(ids[i]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(names[i]), std::string::npos) << lines[i];
  }
  EXPECT_NE(lines[0].find("aif"), std::string::npos);
  EXPECT_NE(lines[0].find("AIFF\\AIFC"), std::string::npos);
}

TEST(HostProviders, JsonArrayOfProviders) {
  int status = -1;
  nlohmann::json providers = nlohmann::json::parse(sfhost("providers --json", &status));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(providers.size(), 4u);
  EXPECT_EQ(providers[0], nlohmann::json({{"index", 0},
                                          {"providerId", 286392320},
                                          {"name", "AIFF/AIFC"},
                                          {"extension", "aif"},
                                          {"description", "AIFF\\AIFC"}}));
  EXPECT_EQ(providers[2]["providerId"], 0x1113000E);
  EXPECT_EQ(providers[3]["extension"], "nist");
}

TEST(HostFormats, AiffProviderDescribesItsWholeEnumeration) {
  int status = -1;
  std::vector<std::string> lines = lines_of(sfhost("formats -p aiff", &status));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 196u);
  EXPECT_EQ(lines.front(), "AIFF\\AIFC Mono 8000 signed 8-bit");
  EXPECT_EQ(lines.back(), "AIFF\\AIFC Stereo 48000 big-endian double");
}

TEST(HostFormats, ProviderByIndexAliasOrName) {
  struct {
    const char* provider;
    std::size_t lines;
    const char* first;
  } cases[] = {{"0", 196, "AIFF\\AIFC Mono 8000 signed 8-bit"},
               {"AIFF/AIFC", 196, "AIFF\\AIFC Mono 8000 signed 8-bit"},
               {"aifc", 196, "AIFF\\AIFC Mono 8000 signed 8-bit"},
               {"next", 168, "Sun Mono 8000 mu-Law"},
               {"AU", 168, "Sun Mono 8000 mu-Law"},
               {"2", 70, "IRCAM Mono 8000 mu-Law"},
               {"Nist", 112, "NIST Mono 8000 signed 8-bit"}};
  for (const auto& c : cases) {
    int status = -1;
    std::vector<std::string> lines = lines_of(sfhost(std::string("formats -p ") + c.provider, &status));
    EXPECT_EQ(status, 0) << c.provider;
    ASSERT_EQ(lines.size(), c.lines) << c.provider;
    EXPECT_EQ(lines.front(), c.first) << c.provider;
  }
}

TEST(HostFormats, AllProvidersWithoutOption) {
  int status = -1;
  EXPECT_EQ(lines_of(sfhost("formats", &status)).size(), 196u + 168u + 70u + 112u);
  EXPECT_EQ(status, 0);
}

TEST(HostFormats, JsonRecords) {
  int status = -1;
  nlohmann::json formats = nlohmann::json::parse(sfhost("formats -p ircam --json", &status));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(formats.size(), 70u);
  EXPECT_EQ(formats[0], nlohmann::json({{"providerId", 0x1113000E},
                                        {"channels", 1},
                                        {"rate", 8000},
                                        {"dataFormat", 2},
                                        {"description", "IRCAM Mono 8000 mu-Law"}}));
  EXPECT_EQ(formats[69]["description"], "IRCAM Stereo 48000 big-endian float");
}

TEST(HostFormats, UsageAndLoadFailures) {
  int status = -1;
  sfhost("formats -p wav", &status);
  EXPECT_EQ(status, 2);
  sfhost("formats -p 4", &status);
  EXPECT_EQ(status, 2);
  sfhost("--module /nonexistent/libsfplug.so providers", &status);
  EXPECT_EQ(status, 1);
}

}  // namespace
