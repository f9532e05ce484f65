// The header update on close: size fields rewritten in place for the data
// now in the file, and nothing written when the header cannot be trusted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "headers/headers.h"
#include "io/os_calls.h"
#include "support/bytes.h"
#include "support/reports.h"
#include "support/sound_files.h"

namespace {

using fixture::Bytes;

// A header as the writer makes it for `samples` samples.
std::vector<std::uint8_t> new_header(int header_type, int chans, int data_format, int samples) {
  fixture::TempDir dir;
  std::string path = dir.file("reference");
  EXPECT_EQ(write_header_to_path(path.c_str(), header_type, 44100, chans, 0, samples, data_format), 0);
  return fixture::read_file(path);
}

// Opens the file read-write, as the sound-file layer hands it over, and runs
// the update.
int update_file(const std::string& path, int header_type, int data_bytes, int flags = O_RDWR) {
  int descriptor = open(path.c_str(), flags);
  EXPECT_GE(descriptor, 0);
  int result = update_header(descriptor, header_type, data_bytes);
  close(descriptor);
  return result;
}

std::vector<std::uint8_t> head(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  return std::vector<std::uint8_t>(bytes.begin(),
                                   bytes.begin() + static_cast<long>(std::min(count, bytes.size())));
}

class UpdateSizes : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(initialize_header_state(), 0); }

  // A new file of the type with `data_bytes` of samples after its header.
  std::string new_file(int header_type, int chans, int data_format, std::size_t data_bytes) {
    std::string path = dir_.file("out" + std::to_string(count_++));
    std::vector<std::uint8_t> bytes = new_header(header_type, chans, data_format, 0);
    bytes.insert(bytes.end(), data_bytes, 0x5A);
    fixture::write_file(path, bytes);
    return path;
  }

  // A NIST file whose header holds the comment "kept text", with 20 bytes of
  // samples after it that its header does not count yet.
  std::string commented_nist(const std::string& name) {
    std::string path = dir_.file(name);
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(write_header_to_descriptor(descriptor, mus_nist, 8000, 1, 0, 0, mus_bshort, "kept text"), 0);
    close(descriptor);
    std::vector<std::uint8_t> bytes = fixture::read_file(path);
    bytes.insert(bytes.end(), 20, 0x5A);
    fixture::write_file(path, bytes);
    return path;
  }

  fixture::TempDir dir_;
  int count_ = 0;
};

TEST_F(UpdateSizes, AifcAfter400BytesOfStereoShorts) {
  std::string path = new_file(mus_aifc, 2, mus_bshort, 400);
  EXPECT_EQ(update_file(path, mus_aifc, 400), 0);
  std::vector<std::uint8_t> bytes = fixture::read_file(path);
  ASSERT_EQ(bytes.size(), 514u);
  EXPECT_EQ(get_be_int(bytes.data() + 4), 506);
  EXPECT_EQ(get_be_int(bytes.data() + 34), 100);
  EXPECT_EQ(get_be_int(bytes.data() + 102), 408);
}

TEST_F(UpdateSizes, ResultIsTheHeaderWrittenForThatDataSize) {
  struct Case {
    int headerType;
    int chans;
    int dataFormat;
    int dataBytes;
  };
  const Case cases[] = {
      {mus_aifc, 2, mus_bshort, 400},  {mus_aifc, 1, mus_bdouble, 8000}, {mus_aifc, 2, mus_l24int, 600},
      {mus_aifc, 1, mus_mulaw, 0},     {mus_next, 1, mus_mulaw, 8000},   {mus_next, 2, mus_bfloat, 0},
      {mus_nist, 2, mus_lshort, 400},  {mus_nist, 1, mus_bint, 4000},    {mus_nist, 3, mus_mulaw, 3},
      {mus_ircam, 2, mus_bshort, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.headerType) + "/" + std::to_string(c.dataFormat));
    std::string path = new_file(c.headerType, c.chans, c.dataFormat, static_cast<std::size_t>(c.dataBytes));
    EXPECT_EQ(update_file(path, c.headerType, c.dataBytes), 0);
    std::vector<std::uint8_t> expected = new_header(
        c.headerType, c.chans, c.dataFormat, c.dataBytes / mus_data_format_bytes_per_sample(c.dataFormat));
    std::vector<std::uint8_t> bytes = fixture::read_file(path);
    EXPECT_EQ(head(bytes, expected.size()), expected);
    EXPECT_EQ(bytes.size(), expected.size() + static_cast<std::size_t>(c.dataBytes));
  }
}

TEST_F(UpdateSizes, NistSampleCountCountsAllChannels) {
  std::string path = new_file(mus_nist, 2, mus_lshort, 400);
  EXPECT_EQ(update_file(path, mus_nist, 400), 0);
  std::vector<std::uint8_t> bytes = fixture::read_file(path);
  std::string text(bytes.begin(), bytes.begin() + 1024);
  EXPECT_NE(text.find("\nsample_count -i 200\n"), std::string::npos);
  EXPECT_NE(text.find("\nchannel_count -i 2\n"), std::string::npos);
  EXPECT_NE(text.find("\nsample_byte_format -s2 01\n"), std::string::npos);
}

// The NIST header is written anew with the comment it held.
TEST_F(UpdateSizes, NistCommentIsKept) {
  std::string path = commented_nist("commented.nist");
  ASSERT_EQ(update_file(path, mus_nist, 20), 0);
  std::vector<std::uint8_t> updated = fixture::read_file(path);
  std::string header(updated.begin(), updated.begin() + 1024);
  EXPECT_NE(header.find("\ncomment -s9 kept text\n"), std::string::npos) << header;
  EXPECT_NE(header.find("\nsample_count -i 10\n"), std::string::npos) << header;
}

// Reads through the update's read call, counted; the one numbered
// `failing_read_number` fails as a device error would.
int reads_seen = 0;
int failing_read_number = 0;
ssize_t counted_read(int descriptor, void* bytes, std::size_t count) {
  if (++reads_seen == failing_read_number) {
    errno = EIO;
    return -1;
  }
  return ::read(descriptor, bytes, count);
}

// The header is written anew only from bytes read again: when the last read
// of the update (the one that finds the comment) fails, nothing is written,
// rather than a header without its comment.
TEST_F(UpdateSizes, NistCommentThatCannotBeReadAgainStopsTheUpdate) {
  mus_read_function_t previous = mus_set_read_function(counted_read);
  reads_seen = 0;
  failing_read_number = 0;
  std::string counted = commented_nist("counted.nist");
  EXPECT_EQ(update_file(counted, mus_nist, 20), 0);
  int reads = reads_seen;
  ASSERT_GE(reads, 1);

  std::string refused = commented_nist("refused.nist");
  std::vector<std::uint8_t> before = fixture::read_file(refused);
  reads_seen = 0;
  failing_read_number = reads;
  fixture::ReportCapture reports;
  EXPECT_EQ(update_file(refused, mus_nist, 20), -1);
  mus_set_read_function(previous);
  EXPECT_EQ(fixture::read_file(refused), before);
  EXPECT_NE(reports.last_text().find("comment could not be read again"), std::string::npos)
      << reports.last_text();
}

TEST_F(UpdateSizes, SunAfterNoDataAndIrcamStayUnchanged) {
  for (int headerType : {mus_next, mus_ircam}) {
    std::string path = new_file(headerType, 1, mus_bshort, headerType == mus_next ? 0 : 200);
    std::vector<std::uint8_t> before = fixture::read_file(path);
    EXPECT_EQ(update_file(path, headerType, headerType == mus_next ? 0 : 200), 0);
    EXPECT_EQ(fixture::read_file(path), before);
  }
}

TEST_F(UpdateSizes, AifcFieldsAreFoundWhereverTheChunksLie) {
  // A header the writer did not make: an ANNO chunk before COMM, no MARK or
  // INST, COMM with an empty compression name, 4 frames claimed already.
  Bytes comm;
  comm.be16(1).be32(4).be16(16).append(Bytes{0x40, 0x0E, 0xAC, 0x44}.zeros(6)).text("NONE").u8(0).u8(0);
  Bytes chunks = fixture::chunk("FVER", Bytes{}.be32(0xA2805140));
  chunks.append(fixture::chunk("ANNO", Bytes{}.text("made elsewhere")));
  chunks.append(fixture::chunk("COMM", comm));
  std::size_t ssnd_offset = 12 + chunks.size();
  chunks.append(fixture::chunk("SSND", Bytes{}.be32(0).be32(0).fill(8, 0x11), fixture::Order::big, 16));
  Bytes file = fixture::container("FORM", "AIFC", chunks);
  std::size_t comm_offset = ssnd_offset - (8 + comm.size());
  file.fill(92, 0x22);  // 100 bytes of samples in all
  std::string path = dir_.write("elsewhere", file);

  EXPECT_EQ(update_file(path, mus_aifc, 100), 0);
  std::vector<std::uint8_t> bytes = fixture::read_file(path);
  EXPECT_EQ(get_be_uint(bytes.data() + 4), 4 + chunks.size() + 92);
  EXPECT_EQ(get_be_uint(bytes.data() + comm_offset + 10), 50u);
  EXPECT_EQ(get_be_uint(bytes.data() + ssnd_offset + 4), 108u);
}

// The sizes of a header that lie close together go out in one write, so a
// writer killed during its close leaves the header as it was or wholly
// updated. Fields farther apart than 256 bytes are written one by one.
std::vector<std::size_t>& write_sizes() {
  static std::vector<std::size_t> sizes;
  return sizes;
}
ssize_t counted_write(int descriptor, const void* bytes, std::size_t count) {
  write_sizes().push_back(count);
  return write(descriptor, bytes, count);
}

TEST_F(UpdateSizes, AifcSizesNearEachOtherGoOutInOneWrite) {
  for (std::size_t note_bytes : {0u, 154u, 156u, 400u}) {
    SCOPED_TRACE(note_bytes);
    // A writer's header with an ANNO chunk of `note_bytes` (even) before SSND:
    // 154 puts the SSND size at the 256th byte from offset 4, 156 beyond it.
    std::vector<std::uint8_t> header = new_header(mus_aifc, 2, mus_bshort, 0);
    Bytes file;
    for (std::size_t i = 0; i < 98; ++i) file.u8(header[i]);
    if (note_bytes > 0) file.append(fixture::chunk("ANNO", Bytes{}.fill(note_bytes - 8, 'n')));
    for (std::size_t i = 98; i < header.size(); ++i) file.u8(header[i]);
    file.put_be32(4, static_cast<std::uint32_t>(file.size() - 8));
    std::size_t ssnd_size_offset = 102 + note_bytes;
    file.fill(400, 0x5A);
    std::string path = dir_.write("spread" + std::to_string(note_bytes), file);

    write_sizes().clear();
    mus_write_function_t previous = mus_set_write_function(counted_write);
    EXPECT_EQ(update_file(path, mus_aifc, 400), 0);
    mus_set_write_function(previous);
    // From the FORM size at 4 to the end of the SSND size.
    std::size_t span = ssnd_size_offset + 4 - 4;
    if (span <= 256) {
      EXPECT_EQ(write_sizes(), std::vector<std::size_t>{span});
    } else {
      EXPECT_EQ(write_sizes(), (std::vector<std::size_t>{4, 4, 4}));  // three writes of their own
    }
    std::vector<std::uint8_t> bytes = fixture::read_file(path);
    EXPECT_EQ(get_be_uint(bytes.data() + 4), file.size() - 8);
    EXPECT_EQ(get_be_uint(bytes.data() + 34), 100u);
    EXPECT_EQ(get_be_uint(bytes.data() + ssnd_size_offset), 408u);
  }
}

TEST_F(UpdateSizes, AifcSizesEndWithTheData) {
  // The FORM and SSND sizes come from where the data ends, not from sizes
  // the header held before: a FORM size short of the samples appended after
  // it, or an SSND offset field, must not leave a header that misreads.
  struct Case {
    const char* what;
    std::uint32_t ssndOffset;  // bytes between the SSND fields and the data
    std::int64_t formSize;     // declared, or -1 for the size of the chunks
  };
  const Case cases[] = {
      {"FORM size of the header alone", 0, -1},
      {"SSND offset of 6 bytes", 6, -1},
      {"FORM size larger than the file", 0, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes comm;
    comm.be16(2).be32(0).be16(16).append(Bytes{0x40, 0x0B, 0xFA}.zeros(7)).text("NONE").u8(0).u8(0);
    Bytes ssnd = Bytes{}.be32(c.ssndOffset).be32(0).zeros(c.ssndOffset);
    Bytes chunks = fixture::chunk("COMM", comm).append(fixture::chunk("SSND", ssnd));
    Bytes file = fixture::container("FORM", "AIFC", chunks, fixture::Order::big, c.formSize);
    std::size_t data_location = file.size();
    file.fill(100, 0x33);  // 25 stereo frames appended by the writer
    std::string path = dir_.write("sizes", file);

    ASSERT_EQ(update_file(path, mus_aifc, 100), 0);
    std::vector<std::uint8_t> bytes = fixture::read_file(path);
    ASSERT_EQ(bytes.size(), data_location + 100);
    EXPECT_EQ(get_be_uint(bytes.data() + 4), bytes.size() - 8);
    std::size_t ssnd_at = 12 + 8 + comm.size();
    EXPECT_EQ(get_be_uint(bytes.data() + ssnd_at + 4), bytes.size() - (ssnd_at + 8));
    ASSERT_EQ(read_header_from_path(path.c_str()), 0);
    EXPECT_EQ(mus_header_data_location(), static_cast<int>(data_location));
    EXPECT_EQ(mus_header_samples(), 50);
  }
}

// A plain AIFF FORM has the same three size fields as an AIFC one.
TEST_F(UpdateSizes, AiffSizesAreUpdatedToo) {
  Bytes file = fixture::aiff_file(1, 0, 16, 8000, Bytes{});
  std::size_t data_location = file.size();
  file.fill(40, 0x33);
  std::string path = dir_.write("plain.aiff", file);
  ASSERT_EQ(update_file(path, mus_aifc, 40), 0);
  std::vector<std::uint8_t> bytes = fixture::read_file(path);
  EXPECT_EQ(get_be_uint(bytes.data() + 4), bytes.size() - 8);
  ASSERT_EQ(read_header_from_path(path.c_str()), 0);
  EXPECT_EQ(mus_header_data_location(), static_cast<int>(data_location));
  EXPECT_EQ(mus_header_samples(), 20);
}

TEST_F(UpdateSizes, FieldsInsideTheDataAreNotWritten) {
  // A Sun data location inside the six header words (here 23; 24 is the
  // first past them), or an AIFC COMM chunk after the samples: the size
  // fields would be written over samples, so nothing is written.
  fixture::ReportCapture reports;
  for (std::uint32_t location : {0u, 23u, 24u}) {
    SCOPED_TRACE(location);
    Bytes file = Bytes{}.text(".snd").be32(location).be32(0).be32(3).be32(8000).be32(1).zeros(40);
    std::string path = dir_.write("inside.au", file);
    EXPECT_EQ(update_file(path, mus_next, 40), location < 24 ? -1 : 0);
    EXPECT_EQ(get_be_uint(fixture::read_file(path).data() + 8), location < 24 ? 0u : 40u);
  }
  Bytes comm;
  comm.be16(1).be32(0).be16(16).append(Bytes{0x40, 0x0B, 0xFA}.zeros(7)).text("NONE").u8(0).u8(0);
  Bytes chunks = fixture::chunk("SSND", Bytes{}.be32(0).be32(0)).append(fixture::chunk("COMM", comm));
  Bytes aifc = fixture::container("FORM", "AIFC", chunks);
  std::string path = dir_.write("late.aif", aifc);
  EXPECT_EQ(update_file(path, mus_aifc, static_cast<int>(aifc.size() - 28)), -1);
  EXPECT_EQ(fixture::read_file(path), aifc.data());
}

// An SSND offset field can put the data inside a COMM chunk that follows:
// with the frame count as the last four bytes before the data, the count
// is clear of the samples (and the COMM chunk's end is not); one byte
// earlier, the count itself lies in the data.
TEST_F(UpdateSizes, CommFrameCountAtTheDataBoundary) {
  Bytes comm;
  comm.be16(1).be32(0).be16(16).append(Bytes{0x40, 0x0B, 0xFA}.zeros(7)).text("NONE").u8(0).u8(0);
  for (std::uint32_t offset : {13u, 14u}) {
    SCOPED_TRACE(offset);
    // The COMM chunk begins 16 bytes after the SSND chunk, its frame count
    // 10 bytes into it: the count ends at 30 past the SSND chunk, the data
    // begins at 16 + offset.
    Bytes chunks = fixture::chunk("SSND", Bytes{}.be32(offset).be32(0)).append(fixture::chunk("COMM", comm));
    Bytes file = fixture::container("FORM", "AIFC", chunks);
    file.fill(40, 0x33);
    std::string path = dir_.write("inside.aif", file);
    fixture::ReportCapture reports;
    EXPECT_EQ(update_file(path, mus_aifc, 20), -1);
    EXPECT_EQ(fixture::read_file(path), file.data());
    const char* why =
        offset == 13 ? "its COMM chunk lies in its data" : "a chunk other than SSND runs into its data";
    EXPECT_NE(reports.last_text().find(why), std::string::npos) << reports.last_text();
  }
}

// An SSND offset field that reaches past its chunk leaves room for chunks
// before the data. A COMM chunk there gives the file its facts; the update
// would take it into the SSND chunk, and the file would read with those of
// the COMM chunk before the SSND chunk (or none): nothing is written. Before
// the SSND chunk, the same COMM chunk is updated as usual.
TEST_F(UpdateSizes, CommChunkBetweenTheSsndChunkAndItsData) {
  auto comm_chunk = [](std::uint8_t rate_byte) {
    Bytes comm;
    comm.be16(2).be32(0).be16(8).append(Bytes{0x40, rate_byte, 0xFA}.zeros(7)).text("NONE").u8(0).u8(0);
    return fixture::chunk("COMM", comm);
  };
  const Bytes first = comm_chunk(0x0B), second = comm_chunk(0x0C);
  const Bytes ssnd_over_second =
      fixture::chunk("SSND", Bytes{}.be32(static_cast<std::uint32_t>(second.size())).be32(0));
  const Bytes ssnd = fixture::chunk("SSND", Bytes{}.be32(0).be32(0));
  struct Case {
    const char* what;
    Bytes chunks;
    bool written;
  };
  const Case cases[] = {
      {"behind the SSND chunk's head", Bytes{first}.append(ssnd_over_second).append(second), false},
      {"before the SSND chunk", Bytes{first}.append(second).append(ssnd), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = fixture::container("FORM", "AIFC", c.chunks);
    file.fill(40, 0x33);
    std::string path = dir_.write("gap.aif", file);
    ASSERT_EQ(read_header_from_path(path.c_str()), 0);
    const int srate = mus_header_srate();
    EXPECT_EQ(srate, 16000);
    fixture::ReportCapture reports;
    int result = update_file(path, mus_aifc, 40);
    if (!c.written) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(fixture::read_file(path), file.data());
      EXPECT_NE(reports.last_text().find("its COMM chunk lies between its SSND chunk and its data"),
                std::string::npos)
          << reports.last_text();
    } else {
      EXPECT_EQ(result, 0) << reports.last_text();
      ASSERT_EQ(read_header_from_path(path.c_str()), 0);
      EXPECT_EQ(mus_header_srate(), srate);
      EXPECT_EQ(mus_header_samples(), 40);
    }
  }
}

TEST_F(UpdateSizes, AifcChunkRunningIntoTheDataIsNotWritten) {
  // The SSND offset field puts the data 16 bytes past its chunk's fields, and
  // an ANNO chunk follows the SSND chunk: ending where the data begins it is
  // left as it is, ending 2 bytes inside the data the samples would have
  // overwritten its end, so nothing is written.
  for (std::uint32_t annoSize : {8u, 10u}) {
    SCOPED_TRACE(annoSize);
    Bytes comm;
    comm.be16(1).be32(0).be16(16).append(Bytes{0x40, 0x0B, 0xFA}.zeros(7)).text("NONE").u8(0).u8(0);
    Bytes chunks = fixture::chunk("COMM", comm)
                       .append(fixture::chunk("SSND", Bytes{}.be32(16).be32(0)))
                       .append(fixture::chunk("ANNO", Bytes{}.fill(annoSize, 'a')));
    Bytes file = fixture::container("FORM", "AIFC", chunks);
    std::size_t data_location = 12 + 8 + comm.size() + 16 + 16;
    file.fill(data_location + 40 - file.size(), 0x33);
    std::string path = dir_.write("anno.aif", file);
    fixture::ReportCapture reports;
    int result = update_file(path, mus_aifc, 40);
    if (annoSize == 8) {
      EXPECT_EQ(result, 0);
      ASSERT_EQ(read_header_from_path(path.c_str()), 0);
      EXPECT_EQ(mus_header_data_location(), static_cast<int>(data_location));
      EXPECT_EQ(mus_header_samples(), 20);
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(fixture::read_file(path), file.data());
      EXPECT_NE(reports.last_text().find("runs into its data"), std::string::npos) << reports.last_text();
    }
  }
}

// An APPL chunk signed SU7M places the data at 512. After the SSND chunk it
// moves the data away from the SSND chunk, which the update would stretch
// over it: nothing is written, whatever the chunks' extents. Before the SSND
// chunk, the SSND chunk moves the data back and the update goes on, unless
// a chunk runs into the data.
TEST_F(UpdateSizes, ChunkOtherThanSsndThatSetsTheDataLocation) {
  Bytes comm;
  comm.be16(1).be32(0).be16(16).append(Bytes{0x40, 0x0B, 0xFA}.zeros(7)).text("NONE").u8(0).u8(0);
  const Bytes comm_chunk = fixture::chunk("COMM", comm);
  const Bytes ssnd = fixture::chunk("SSND", Bytes{}.be32(0).be32(0));
  const Bytes ssnd_past_512 = fixture::chunk("SSND", Bytes{}.be32(0).be32(0).zeros(600));
  const Bytes appl = fixture::chunk("APPL", Bytes{}.text("SU7M").zeros(4));
  const Bytes anno_past_512 = fixture::chunk("ANNO", Bytes{}.fill(600, 'a'));
  const Bytes anno_460 = fixture::chunk("ANNO", Bytes{}.fill(460, 'a'));
  const std::size_t behind_ssnd = 12 + comm_chunk.size() + appl.size() + 16;
  struct Case {
    const char* what;
    Bytes chunks;
    std::size_t dataLocation;  // 0: nothing may be written
    const char* why;
  };
  const Case cases[] = {
      {"after SSND, every chunk ending before 512", Bytes{comm_chunk}.append(ssnd).append(appl), 0,
       "is not the one its SSND chunk gives"},
      {"after an SSND chunk that reaches past 512", Bytes{comm_chunk}.append(ssnd_past_512).append(appl), 0,
       "runs into its data"},
      {"after SSND and a chunk that reaches past 512",
       Bytes{comm_chunk}.append(ssnd).append(anno_past_512).append(appl), 0, "runs into its data"},
      {"before SSND, which moves the data back", Bytes{comm_chunk}.append(appl).append(ssnd), behind_ssnd,
       ""},
      // Such a chunk gives the file a channel without a COMM chunk: there is
      // no frame count to rewrite (the bytes at its offset 0 are the FORM's).
      {"with no COMM chunk", Bytes{appl}.append(ssnd), 0, "no COMM or SSND chunk"},
      {"after an SSND chunk that begins past 496",
       Bytes{comm_chunk}.append(anno_460).append(ssnd).append(appl), 0,
       "its data does not lie in its SSND chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = fixture::container("FORM", "AIFC", c.chunks);
    if (c.dataLocation == 0 && file.size() < 512) file.zeros(512 - file.size());
    file.fill(40, 0x33);
    std::string path = dir_.write("su7m.aif", file);
    fixture::ReportCapture reports;
    int result = update_file(path, mus_aifc, 40);
    if (c.dataLocation == 0) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(fixture::read_file(path), file.data());
      EXPECT_NE(reports.last_text().find(c.why), std::string::npos) << reports.last_text();
    } else {
      EXPECT_EQ(result, 0) << reports.last_text();
      std::vector<std::uint8_t> bytes = fixture::read_file(path);
      EXPECT_EQ(get_be_uint(bytes.data() + 4), c.dataLocation + 40 - 8);
      ASSERT_EQ(read_header_from_path(path.c_str()), 0);
      EXPECT_EQ(mus_header_data_location(), static_cast<int>(c.dataLocation));
      EXPECT_EQ(mus_header_samples(), 20);
    }
  }
}

TEST_F(UpdateSizes, UntrustedHeaderIsNotWrittenAndTheFailureReported) {
  struct Case {
    const char* what;
    int headerType;
    int dataFormat;
    std::size_t offset;  // where the header is damaged after it was written
    Bytes damage;
    const char* reason;  // the report's, before "; nothing written"
  };
  const Case cases[] = {
      {"FORM id gone", mus_aifc, mus_bshort, 0, Bytes{}.text("MROF"), "no FORM container at its start"},
      {"COMM id gone: no channels", mus_aifc, mus_bshort, 24, Bytes{}.text("XXXX"), "no channels"},
      {"SSND id gone", mus_aifc, mus_bshort, 98, Bytes{}.text("XXXX"), "no COMM or SSND chunk"},
      {"INST size beyond the FORM: no SSND", mus_aifc, mus_bshort, 74, Bytes{}.be32(0x00100000),
       "no COMM or SSND chunk"},
      {"FORM size beyond the file: chunks confused", mus_aifc, mus_bshort, 4, Bytes{}.be32(0x7FFFFFF0),
       "reading it again failed"},
      {"no channels in COMM", mus_aifc, mus_bshort, 32, Bytes{}.be16(0), "no channels"},
      {"unknown compression", mus_aifc, mus_bshort, 50, Bytes{}.text("ima5"),
       "its sample format has no data format"},
      {"NIST magic gone", mus_nist, mus_lshort, 0, Bytes{}.text("TSIN"), "no NIST text at its start"},
      {"NIST field name of 80 characters", mus_nist, mus_lshort, 16, Bytes{}.fill(90, 'a'),
       "reading it again failed"},
      {"NIST header of another length", mus_nist, mus_lshort, 8, Bytes{}.text("   2048"),
       "its length is not 1024 bytes"},
      {"NIST without channels", mus_nist, mus_lshort, 30, Bytes{}.text("0"), "no channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = new_file(c.headerType, 2, c.dataFormat, 400);
    std::vector<std::uint8_t> bytes = fixture::read_file(path);
    for (std::size_t i = 0; i < c.damage.size(); ++i) bytes[c.offset + i] = c.damage[i];
    fixture::write_file(path, bytes);
    // Offsets left from another file must not be used either.
    header_state().frames_field_offset = 34;
    header_state().data_size_field_offset = 102;
    fixture::ReportCapture reports;
    EXPECT_EQ(update_file(path, c.headerType, 400), -1);
    EXPECT_EQ(fixture::read_file(path), bytes);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.last_code(), mus_header_read_failed);
    EXPECT_NE(reports.last_text().find(std::string(": ") + c.reason + "; nothing written"), std::string::npos)
        << reports.last_text();
  }
}

TEST_F(UpdateSizes, DataSizeBeyondTheSizeFieldsIsRefused) {
  std::string path = new_file(mus_aifc, 2, mus_bshort, 0);
  std::vector<std::uint8_t> before = fixture::read_file(path);
  fixture::ReportCapture reports;
  EXPECT_EQ(update_file(path, mus_aifc, 0x7FFFFFFF), -1);
  EXPECT_EQ(update_file(path, mus_aifc, -4), -1);
  std::string nist = new_file(mus_nist, 2, mus_bshort, 0);
  std::vector<std::uint8_t> nist_before = fixture::read_file(nist);
  EXPECT_EQ(update_file(nist, mus_nist, 0x7FFFFFFF), -1);
  EXPECT_EQ(fixture::read_file(path), before);
  EXPECT_EQ(fixture::read_file(nist), nist_before);
}

// The largest AIFC data the FORM size field holds, and one byte more: the
// FORM size (data location 114, so 106 bytes besides the data) at exactly
// 2^31 - 1 is written, one above it nothing is.
TEST_F(UpdateSizes, AifcFormSizeAtItsLargestAndOneAbove) {
  constexpr int largest = 0x7FFFFFFF - 106;
  std::string path = new_file(mus_aifc, 1, mus_byte, 0);
  std::vector<std::uint8_t> before = fixture::read_file(path);
  fixture::ReportCapture reports;
  EXPECT_EQ(update_file(path, mus_aifc, largest + 1), -1);
  EXPECT_EQ(fixture::read_file(path), before);
  EXPECT_NE(reports.last_text().find("the data size does not fit its size fields"), std::string::npos)
      << reports.last_text();
  EXPECT_EQ(update_file(path, mus_aifc, largest), 0) << reports.last_text();
  EXPECT_EQ(get_be_uint(fixture::read_file(path).data() + 4), 0x7FFFFFFFu);
}

TEST_F(UpdateSizes, FailedWriteIsReported) {
  std::string path = new_file(mus_next, 1, mus_bshort, 10);
  fixture::ReportCapture reports;
  EXPECT_EQ(update_file(path, mus_next, 10, O_RDONLY), -1);
  EXPECT_EQ(reports.last_code(), mus_write_error);
  EXPECT_EQ(update_file(path, mus_aifc, 10, O_WRONLY), -1);  // cannot be read again
  std::vector<std::uint8_t> before = fixture::read_file(path);
  EXPECT_EQ(update_file(path, mus_next, 10, O_RDWR | O_APPEND), -1);
  EXPECT_EQ(fixture::read_file(path), before);
  EXPECT_EQ(update_header(-1, mus_next, 10), -1);
}

// A write that writes nothing (and sets no error) is a full disk, for the
// Sun/NeXT field and for the AIFC fields written together.
ssize_t write_nothing(int, const void*, std::size_t) { return 0; }

TEST_F(UpdateSizes, WriteOfNothingIsReportedAsAFullDisk) {
  // The AIFC fields far apart (an ANNO chunk before SSND) go out one by one.
  std::vector<std::uint8_t> aifc = new_header(mus_aifc, 1, mus_bshort, 0);
  Bytes far_apart;
  for (std::size_t i = 0; i < 98; ++i) far_apart.u8(aifc[i]);
  far_apart.append(fixture::chunk("ANNO", Bytes{}.fill(400, 'n')));
  for (std::size_t i = 98; i < aifc.size(); ++i) far_apart.u8(aifc[i]);
  far_apart.put_be32(4, static_cast<std::uint32_t>(far_apart.size() - 8));
  far_apart.fill(10, 0x5A);
  for (int header_type : {int{mus_next}, int{mus_aifc}, -1}) {
    SCOPED_TRACE(header_type);
    std::string path =
        header_type == -1 ? dir_.write("far.aif", far_apart) : new_file(header_type, 1, mus_bshort, 10);
    if (header_type == -1) header_type = mus_aifc;
    fixture::ReportCapture reports;
    mus_write_function_t previous = mus_set_write_function(write_nothing);
    int result = update_file(path, header_type, 10);
    mus_set_write_function(previous);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(reports.last_code(), mus_write_error);
    EXPECT_NE(reports.last_text().find(": write failed: No space left on device"), std::string::npos)
        << reports.last_text();
  }
}

}  // namespace
