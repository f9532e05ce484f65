// sfhost codecs: each provider's codecs in its order, as text and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/bytes.h"

namespace {

std::string sfhost(const std::string& arguments, int* status) {
  return fixture::capture_command(std::string(SFHOST_PATH) + " " + arguments + " 2>/dev/null", status);
}

TEST(CodecsCommand, JsonListsOneProvidersCodecsInItsOrder) {
  int status = -1;
  nlohmann::ordered_json codecs = nlohmann::ordered_json::parse(sfhost("codecs -p ircam --json", &status));
  EXPECT_EQ(status, 0);
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  struct {
    const char* name;
    int code;
    const char* description;
  } rows[] = {{"mulaw", 2, "mu-Law"},
              {"alaw", 6, "A-Law"},
              {"bshort", 1, "signed big-endian 16-bit"},
              {"bint", 5, "signed big-endian 32-bit"},
              {"bfloat", 4, "big-endian float"}};
  for (const auto& row : rows) {
    expected.push_back({{"providerId", 286457870},
                        {"name", row.name},
                        {"dataFormat", row.code},
                        {"description", row.description}});
  }
  EXPECT_EQ(codecs.dump(), expected.dump());
}

// Without -p every provider in registry order; AIFF/AIFC's little-endian
// 24-bit codec, offered twice in its enumeration, is one codec here.
TEST(CodecsCommand, TextListsEveryProviderEachCodecOnce) {
  int status = -1;
  std::vector<std::string> lines = fixture::lines_of(sfhost("codecs", &status));
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 13u + 12u + 5u + 8u);
  EXPECT_EQ(lines.front().rfind("AIFF/AIFC", 0), 0u) << lines.front();
  EXPECT_NE(lines.front().find("byte"), std::string::npos) << lines.front();
  EXPECT_NE(lines.front().find("signed 8-bit"), std::string::npos) << lines.front();
  EXPECT_EQ(lines.back().rfind("NIST", 0), 0u) << lines.back();
  int l24 = 0;
  for (const std::string& line : lines)
    l24 += line.rfind("AIFF/AIFC", 0) == 0 && line.find(" l24int ") != std::string::npos;
  EXPECT_EQ(l24, 1);
  sfhost("codecs -p wav", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
