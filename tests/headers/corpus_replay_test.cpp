// Replays a corpus made from the reader fixtures, each cut at every byte and
// with its size fields bent, through recognition: every input answers 0 or
// -1, and the counts stay sane. The sanitizer build catches the rest.
#include "header_fixtures.h"

namespace {

using fixture::Bytes;
using fixture::chunk;
using fixture::container;
using namespace header_test;

std::vector<Bytes> seed_fixtures() {
  Bytes mark = Bytes{}.be16(2).be16(1).be32(10).u8(1).text("a").be16(2).be32(20).u8(0).u8(0);
  Bytes inst = Bytes{}.u8(60).u8(1).zeros(6).be16(1).be16(1).be16(2).be16(0).be16(0).be16(0);
  Bytes rich_aifc = container("FORM", "AIFC",
                              chunk("FVER", Bytes{}.be32(0xA2805140))
                                  .append(chunk("COMM", aifc_comm_content(2, 8, 16, 22050, "sowt", "little")))
                                  .append(chunk("MARK", mark))
                                  .append(chunk("INST", inst))
                                  .append(chunk("ANNO", Bytes{}.text("note")))
                                  .append(chunk("COMT", Bytes{}.be16(1).be32(0).be16(0).be16(2).text("hi")))
                                  .append(chunk("APPL", Bytes{}.text("CLM ").text("comment")))
                                  .append(chunk("SSND", ssnd_content(0, 32))));
  return {
      minimal_aiff(),
      rich_aifc,
      Bytes{0xFF, 0xFF, 0xFF, 0xFF}.text("OMF data").append(minimal_aiff()),
      next_header(40, 64, 3, 8000, 1).text("  comment").pad_to(40).zeros(64),
      bicsf(0, 2, Bytes{}.text("COMM").be32(5).text("hello"), 1100),
      ircam_header(Magic::vax_le, 8000, 1, 2, Bytes{}.le16(1).le16(8).zeros(4).le16(2).le16(8).text("text"))
          .zeros(16),
      ircam_header(Magic::sun_be, 44100, 2, 4).zeros(16),
      nist("sample_rate -i 8000\nchannel_count -i 1\nsample_n_bytes -i 2\nsample_byte_format -s2 01\n"
           "sample_count -i 8\nend_head\n",
           1024, 16),
      Bytes{0xF0, 0x7E, 0x00, 0x01, 0x00, 0x00, 0x10, 0x13, 0x31, 0x01, 0x68, 0x07, 0x00},
  };
}

// Every prefix of every fixture, plus each fixture with one 32-bit word of
// its first 64 bytes replaced by values that break sizes and offsets.
std::vector<Bytes> corpus() {
  std::vector<Bytes> inputs;
  for (const Bytes& seed : seed_fixtures()) {
    for (std::size_t length = 0; length <= seed.size(); ++length) {
      std::vector<std::uint8_t> prefix(seed.data().begin(),
                                       seed.data().begin() + static_cast<std::ptrdiff_t>(length));
      Bytes cut;
      for (std::uint8_t b : prefix) cut.u8(b);
      inputs.push_back(cut);
    }
    for (std::size_t offset = 4; offset + 4 <= std::min<std::size_t>(seed.size(), 64); offset += 2) {
      for (std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
        Bytes bent = seed;
        inputs.push_back(bent.put_be32(offset, value));
      }
    }
  }
  return inputs;
}

class CorpusReplay : public HeaderReadTest {};

TEST_F(CorpusReplay, EveryInputAnswersCleanly) {
  int index = 0;
  for (const Bytes& input : corpus()) {
    SCOPED_TRACE(index++);
    int result = read(input);
    ASSERT_TRUE(result == 0 || result == -1) << result;
    if (result == 0) {
      EXPECT_GE(mus_header_samples(), 0);
      EXPECT_EQ(mus_header_true_file_length(), static_cast<int>(input.size()));
    }
  }
}

}  // namespace
