// A codec that a provider's file header cannot hold is refused before any
// file is touched: CheckWriterFormat and CreateWriter say so, a writer given
// such a record does not open, and the sound-file layer's Open refuses it
// without truncating an existing file or creating a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "providers/provider_fixtures.h"
#include "sound/sound.h"
#include "streams/aiff_aifc_writer.h"
#include "streams/header_type_writer.h"
#include "support/bytes.h"
#include "support/reports.h"

namespace {

struct ProviderCase {
  int registryIndex;
  int headerType;
  std::vector<int> writable;  // the data formats its header holds
};

// Written out here, not taken from the writers' tables.
const ProviderCase providers[] = {
    {0,
     mus_aifc,
     {mus_bshort, mus_mulaw, mus_byte, mus_bfloat, mus_bint, mus_alaw, mus_ubyte, mus_b24int, mus_bdouble,
      mus_lshort, mus_lint, mus_ubshort, mus_l24int}},
    {1,
     mus_next,
     {mus_mulaw, mus_byte, mus_bshort, mus_b24int, mus_bint, mus_bfloat, mus_bdouble, mus_alaw, mus_lint,
      mus_lfloat, mus_bintn, mus_lintn, mus_ldouble}},
    {2, mus_ircam, {mus_bshort, mus_bfloat, mus_mulaw, mus_alaw, mus_bint}},
    {3,
     mus_nist,
     {mus_byte, mus_mulaw, mus_alaw, mus_bshort, mus_lshort, mus_b24int, mus_l24int, mus_bint, mus_lint}},
};

// Every data format code, and codes on either side of the range.
std::vector<int> every_code() {
  std::vector<int> codes;
  for (int code = -1; code <= mus_last_data_format + 1; ++code) codes.push_back(code);
  codes.push_back(99);
  return codes;
}

std::unique_ptr<SoundFileWriter> writer_for(int header_type) {
  if (header_type == mus_aifc) return std::make_unique<AiffAifcWriter>();
  return std::make_unique<HeaderTypeWriter>(header_type, "x", "x");
}

class RefusedWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(initialize_sound_layer(), 0);
    oldBytes = fixture::Bytes{}.text("an older file that must survive").fill(300, 0xA5).data();
  }

  std::string existing(const std::string& name) const { return dir.write(name, oldBytes); }

  fixture::TempDir dir;
  std::vector<std::uint8_t> oldBytes;
  WAVEFORMATEX stereo = provider_test::pcm(2, 8000);
};

TEST_F(RefusedWrites, EveryProviderAndDataFormat) {
  fixture::ReportCapture reports;  // the refusals' reports stay out of the test output
  for (const ProviderCase& p : providers) {
    std::unique_ptr<StreamProvider> provider = provider_test::make_provider(p.registryIndex);
    for (int code : every_code()) {
      bool writable = std::find(p.writable.begin(), p.writable.end(), code) != p.writable.end();
      SCOPED_TRACE("provider " + std::to_string(p.registryIndex) + ", data format " + std::to_string(code));
      FormatRecord record = provider_test::record(provider->GetId(), 2, 8000, code);
      ResultCode expected = writable ? ResultOk : ResultFailed;
      EXPECT_EQ(provider->CheckWriterFormat(&stereo, &record), expected);
      WriterStream* made = nullptr;
      EXPECT_EQ(provider->CreateWriter(&stereo, &record, &made), expected);
      EXPECT_EQ(made != nullptr, writable);
      EXPECT_EQ(mus_header_writable(p.headerType, code), writable);

      std::string name = std::to_string(p.registryIndex) + "-" + std::to_string(code);
      std::string old_path = existing("old" + name);
      std::string new_path = dir.file("new" + name);
      if (writable) {
        // Accepted: the writer opens over an existing file and on a new path.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Open(old_path.c_str()), ResultOk);
        EXPECT_EQ(made->Open(new_path.c_str()), ResultOk);
        EXPECT_EQ(made->Close(), ResultOk);
        EXPECT_EQ(mus_sound_header_type(new_path.c_str()), p.headerType);
        provider->DestroyWriter(made);
        continue;
      }
      // Refused: a writer handed the record anyway neither takes it nor
      // opens, and the layer's own Open refuses it before touching a file.
      std::unique_ptr<SoundFileWriter> writer = writer_for(p.headerType);
      EXPECT_FALSE(writer->SetFormat(&record, &stereo));
      EXPECT_EQ(writer->Open(old_path.c_str()), ResultCannotCreate);
      EXPECT_EQ(mus_sound_open_output(old_path.c_str(), 8000, 2, code, p.headerType), -1);
      EXPECT_EQ(mus_sound_open_output(new_path.c_str(), 8000, 2, code, p.headerType), -1);
      EXPECT_EQ(fixture::read_file(old_path), oldBytes);
      EXPECT_FALSE(std::filesystem::exists(new_path));
    }
  }
}

}  // namespace
