// Header writers that refuse: data formats a layout cannot name, sizes its
// fields cannot hold, files that cannot be created or written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "errors/alloc.h"
#include "headers/headers.h"
#include "io/os_calls.h"
#include "support/bytes.h"
#include "support/reports.h"

namespace {

using fixture::Bytes;

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The last report has `code` and a text that begins with `prefix`.
::testing::AssertionResult last_report_is(const fixture::ReportCapture& reports, int code,
                                          const std::string& prefix) {
  if (reports.last_code() != code) {
    return ::testing::AssertionFailure()
           << "code " << reports.last_code() << ", not " << code << ": " << reports.last_text();
  }
  if (!starts_with(reports.last_text(), prefix)) {
    return ::testing::AssertionFailure()
           << "text does not begin with \"" << prefix << "\": " << reports.last_text();
  }
  return ::testing::AssertionSuccess();
}

// The header type's own writer, called on a descriptor.
int write_with_own_writer(int descriptor, int header_type, int data_location, int data_size,
                          int data_format) {
  switch (header_type) {
    case mus_aifc:
      return write_aifc_header(descriptor, 8000, 1, data_size, data_format);
    case mus_next:
      return write_next_header(descriptor, 8000, 1, data_location, data_size, data_format);
    case mus_nist:
      return write_nist_header(descriptor, 8000, 1, data_size, data_format);
    default:
      return write_ircam_header(descriptor, 8000, 1, data_size, data_format);
  }
}

// A refusal on a descriptor: -1, and not a byte written to the file.
::testing::AssertionResult descriptor_refusal_writes_nothing(const fixture::TempDir& dir,
                                                             const std::function<int(int)>& write_it) {
  std::string empty = dir.write("empty", Bytes{});
  int descriptor = open(empty.c_str(), O_WRONLY);
  if (descriptor < 0) return ::testing::AssertionFailure() << "cannot open " << empty;
  int result = write_it(descriptor);
  close(descriptor);
  std::size_t written = fixture::read_file(empty).size();
  if (result != -1 || written != 0)
    return ::testing::AssertionFailure() << "result " << result << ", " << written << " bytes written";
  return ::testing::AssertionSuccess();
}

// Refused before the file is created: no part of a header is written, an
// existing file keeps every byte and no new file appears.
TEST(WriterRefusals, DataFormatsWithoutEncodingAreRefusedWithCode19) {
  struct Case {
    int headerType;
    int dataFormat;
    std::string message;
  };
  const Case cases[] = {
      {mus_aifc, mus_lfloat, "can't write AIFF data format: 12 (little endian float (32 bits))\n  [headers["},
      {mus_ircam, mus_lshort,
       "IRCAM unsupported sound data format type: 10 (little endian short (16 bits))\n  [headers["},
      {mus_next, mus_ubyte, "can't write NeXT/Sun data format: 7 (unsigned byte (8 bits))\n  [headers["},
      {mus_next, mus_l12int,
       "can't write NeXT/Sun data format: 19 (little endian int (12 bits))\n  [headers["},
      {mus_nist, mus_bfloat, "can't write NIST data format: 4 (big endian float (32 bits))\n  [headers["},
      {mus_nist, mus_ulshort,
       "can't write NIST data format: 15 (unsigned little endian short (16 bits))\n  [headers["},
  };
  fixture::TempDir dir;
  const Bytes old_bytes = Bytes{}.text("older content").fill(200, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fixture::ReportCapture reports;
    std::string path = dir.file("refused");
    EXPECT_EQ(write_header_to_path(path.c_str(), c.headerType, 44100, 2, 0, 0, c.dataFormat), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string old_path = dir.write("old", old_bytes);
    EXPECT_EQ(write_header_to_path(old_path.c_str(), c.headerType, 44100, 2, 0, 0, c.dataFormat), -1);
    EXPECT_EQ(fixture::read_file(old_path), old_bytes.data());
    ASSERT_EQ(reports.all().size(), 2u);
    EXPECT_TRUE(last_report_is(reports, mus_unsupported_data_format, c.message));
    EXPECT_EQ(reports.last_text().substr(reports.last_text().size() - 3), "] ]");
    // The type's own writer refuses the format too, with the same report.
    EXPECT_TRUE(descriptor_refusal_writes_nothing(dir, [&](int descriptor) {
      return write_with_own_writer(descriptor, c.headerType, 0, 0, c.dataFormat);
    }));
    EXPECT_TRUE(last_report_is(reports, mus_unsupported_data_format, c.message));
  }
}

TEST(WriterRefusals, CodeOutsideTheDataFormatsIsNamedByTheLastHeaderRead) {
  ASSERT_EQ(initialize_header_state(), 0);
  fixture::TempDir dir;
  std::string path = dir.file("refused");
  fixture::ReportCapture reports;
  header_state().header_type = mus_riff;
  header_state().format_in_header = 2;
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_next, 8000, 1, 0, 0, 42), -1);
  EXPECT_TRUE(starts_with(reports.last_text(), "can't write NeXT/Sun data format: 42 (ADPCM)\n"))
      << reports.last_text();
  header_state().header_type = mus_raw;
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_ircam, 8000, 1, 0, 0, -1), -1);
  EXPECT_TRUE(starts_with(reports.last_text(), "IRCAM unsupported sound data format type: -1 ((null))\n"))
      << reports.last_text();
}

TEST(WriterRefusals, DataSizeBeyondThe32BitFieldsIsNeverWrapped) {
  fixture::TempDir dir;
  std::string path = dir.file("big");
  fixture::ReportCapture reports;
  // 2^31 samples of 16 bits would be 4 GiB; the FORM size would wrap.
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_aifc, 44100, 2, 0, 0x7FFFFFFF, mus_bshort), -1);
  EXPECT_TRUE(last_report_is(reports, mus_write_error,
                             "can't write AIFC header: 4294967294 bytes of data do not fit"));
  EXPECT_FALSE(std::filesystem::exists(path));

  // The largest AIFC data: header and data within 2^31 - 1 bytes.
  std::int64_t limit = mus_header_max_data_bytes(mus_aifc);
  EXPECT_EQ(limit, 0x7FFFFFFF - 114);
  int samples = static_cast<int>(limit / 2);
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_aifc, 44100, 2, 0, samples, mus_bshort), 0);
  EXPECT_EQ(get_be_uint(fixture::read_file(path).data() + 4), 106u + 2u * samples);
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_aifc, 44100, 2, 0, samples + 1, mus_bshort), -1);
  // Refusals leave the file that is there as it was.
  const std::vector<std::uint8_t> kept = fixture::read_file(path);

  struct Case {
    int headerType;
    int samples;
    int dataFormat;
  };
  const Case refused[] = {
      {mus_next, 0x7FFFFFFF, mus_bdouble}, {mus_nist, 0x40000000, mus_bint},
      {mus_ircam, 0x7FFFFFFF, mus_bshort}, {mus_next, -1, mus_bshort},
      {mus_nist, -8, mus_mulaw},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.headerType);
    reports.clear();
    EXPECT_EQ(write_header_to_path(path.c_str(), c.headerType, 8000, 1, 0, c.samples, c.dataFormat), -1);
    EXPECT_EQ(reports.last_code(), mus_write_error);
    EXPECT_EQ(fixture::read_file(path), kept);
  }
}

// Each writer's size limit at its largest accepted data size and one byte
// above it, one-byte samples so that samples and bytes agree: at the limit
// the header is written with that size, above it nothing is created, an
// existing file keeps every byte, and the type's own writer, called on a
// descriptor, refuses too and writes nothing. A Sun/NeXT header at a data
// location of the caller's has its limit below that location.
TEST(WriterRefusals, SizeLimitAtTheLargestAcceptedDataAndOneAbove) {
  struct Case {
    const char* what;
    int headerType;
    int dataFormat;
    int dataLocation;
    std::int64_t limit;
    std::size_t sizeField;  // offset of the 32-bit big-endian field that holds the limit, 0 for none
    std::uint32_t sizeFieldAtLimit;
  };
  constexpr std::int64_t largest = 0x7FFFFFFF;
  const Case cases[] = {
      {"AIFC", mus_aifc, mus_byte, 0, largest - 114, 4, 0x7FFFFFFF - 8},
      {"NeXT", mus_next, mus_byte, 0, largest - 28, 8, 0x7FFFFFFF - 28},
      {"NeXT at its least location", mus_next, mus_byte, 28, largest - 28, 8, 0x7FFFFFFF - 28},
      {"NeXT at location 1000", mus_next, mus_byte, 1000, largest - 1000, 8, 0x7FFFFFFF - 1000},
      {"NIST", mus_nist, mus_byte, 0, largest - 1024, 0, 0},
      {"IRCAM", mus_ircam, mus_mulaw, 0, largest - 1024, 0, 0},
  };
  fixture::TempDir dir;
  const Bytes old_bytes = Bytes{}.text("older content").fill(100, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto at_limit = static_cast<int>(c.limit);
    EXPECT_TRUE(mus_header_can_be_written(c.headerType, c.dataLocation, at_limit, c.dataFormat));
    std::string path = dir.file("at-limit");
    ASSERT_EQ(
        write_header_to_path(path.c_str(), c.headerType, 8000, 1, c.dataLocation, at_limit, c.dataFormat), 0);
    std::vector<std::uint8_t> written = fixture::read_file(path);
    if (c.sizeField != 0) {
      EXPECT_EQ(get_be_uint(written.data() + c.sizeField), c.sizeFieldAtLimit);
    }
    if (c.headerType == mus_nist) {
      std::string text(written.begin(), written.end());
      EXPECT_NE(text.find("\nsample_count -i " + std::to_string(c.limit) + "\n"), std::string::npos) << text;
    }
    std::filesystem::remove(path);

    fixture::ReportCapture reports;
    EXPECT_FALSE(mus_header_can_be_written(c.headerType, c.dataLocation, at_limit + 1, c.dataFormat));
    EXPECT_EQ(
        write_header_to_path(path.c_str(), c.headerType, 8000, 1, c.dataLocation, at_limit + 1, c.dataFormat),
        -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string old_path = dir.write("old", old_bytes);
    EXPECT_EQ(write_header_to_path(old_path.c_str(), c.headerType, 8000, 1, c.dataLocation, at_limit + 1,
                                   c.dataFormat),
              -1);
    EXPECT_EQ(fixture::read_file(old_path), old_bytes.data());
    EXPECT_EQ(reports.last_code(), mus_write_error);

    EXPECT_TRUE(descriptor_refusal_writes_nothing(dir, [&](int descriptor) {
      return write_with_own_writer(descriptor, c.headerType, c.dataLocation, at_limit + 1, c.dataFormat);
    }));
  }
}

// Every header a writer cannot make is refused before the file is created:
// no file appears and nothing is left behind under the path.
TEST(WriterRefusals, NothingIsCreatedForAHeaderThatCannotBeMade) {
  struct Case {
    const char* what;
    int headerType;
    int dataLocation;
    int samples;
    int dataFormat;
  };
  const Case cases[] = {
      {"no writer for the type", mus_riff, 0, 0, mus_lshort},
      {"a data format the type cannot name", mus_next, 0, 0, mus_ubyte},
      {"a negative sample count", mus_aifc, 0, -1, mus_bshort},
      {"a Sun data location that leaves no room for the data", mus_next, 0x7FFFFFFF, 1, mus_byte},
      {"a Sun data location that leaves too little room", mus_next, 0x7FFFFF00, 0x100, mus_byte},
  };
  fixture::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::ReportCapture reports;
    std::string path = dir.file("refused");
    EXPECT_EQ(
        write_header_to_path(path.c_str(), c.headerType, 8000, 1, c.dataLocation, c.samples, c.dataFormat),
        -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_EQ(reports.all().size(), 1u);
    // Refused on a descriptor alike, before a byte is written.
    EXPECT_TRUE(descriptor_refusal_writes_nothing(dir, [&](int descriptor) {
      return write_header_to_descriptor(descriptor, c.headerType, 8000, 1, c.dataLocation, c.samples,
                                        c.dataFormat);
    }));
    std::filesystem::remove(dir.file("empty"));
  }
  // The same Sun data location with one byte less is a header it can make.
  EXPECT_TRUE(mus_header_can_be_written(mus_next, 0x7FFFFF00, 0xFF, mus_byte));
  EXPECT_TRUE(mus_header_can_be_written(mus_next, 0x7FFFFFFF, 0, mus_byte));
}

TEST(WriterRefusals, HeaderTypesWithoutWriterAreRefused) {
  fixture::TempDir dir;
  std::string path = dir.file("riff");
  fixture::ReportCapture reports;
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_riff, 44100, 2, 0, 0, mus_lshort), -1);
  EXPECT_TRUE(
      last_report_is(reports, mus_unsupported_header_type, "can't write RIFF header: no writer for it\n"));
  EXPECT_EQ(mus_header_max_data_bytes(mus_riff), 0);
}

TEST(WriterRefusals, FileThatCannotBeCreatedIsCode11) {
  fixture::TempDir dir;
  std::string path = dir.file("missing/new.aif");
  fixture::ReportCapture reports;
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_aifc, 44100, 2, 0, 0, mus_bshort), -1);
  EXPECT_TRUE(last_report_is(reports, mus_cant_open_file,
                             "can't write header of " + path + ": No such file or directory\n"));
}

int close_then_fail(int descriptor) {
  ::close(descriptor);
  errno = EIO;
  return -1;
}

// The header is written, but the close fails: -1, and the report names the
// file and the system's reason; with a close that works the same call
// answers 0 and reports nothing.
TEST(WriterRefusals, FailedCloseNamesTheFileAndTheReason) {
  fixture::TempDir dir;
  std::string path = dir.file("closing.snd");
  fixture::ReportCapture reports;
  mus_close_function_t previous = mus_set_close_function(close_then_fail);
  int result = write_header_to_path(path.c_str(), mus_next, 8000, 1, 28, 0, mus_bshort);
  mus_set_close_function(previous);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(
      last_report_is(reports, mus_cant_close_file, "can't close " + path + ": Input/output error\n  ["));
  EXPECT_EQ(fixture::read_file(path).size(), 28u);
  reports.clear();
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_next, 8000, 1, 28, 0, mus_bshort), 0);
  EXPECT_EQ(reports.last_code(), 0) << reports.last_text();
}

TEST(WriterRefusals, NoPathIsCode11) {
  fixture::ReportCapture reports;
  EXPECT_EQ(write_header_to_path(nullptr, mus_aifc, 44100, 2, 0, 0, mus_bshort), -1);
  EXPECT_TRUE(
      last_report_is(reports, mus_cant_open_file, "can't write header of (null): Invalid argument\n"));
}

// A thread whose header state cannot be made has no buffer to lay a header
// out in: each type's own writer refuses before it writes a byte.
TEST(WriterRefusals, WriterWithoutAHeaderBufferWritesNothing) {
  fixture::TempDir dir;
  for (int header_type : {mus_aifc, mus_next, mus_nist, mus_ircam}) {
    SCOPED_TRACE(header_type);
    fixture::ReportCapture reports;
    ::testing::AssertionResult refused = ::testing::AssertionFailure();
    std::thread fresh([&] {
      mus_arm_allocation_failure(0);
      refused = descriptor_refusal_writes_nothing(dir, [&](int descriptor) {
        return write_with_own_writer(descriptor, header_type, 0, 0, mus_bshort);
      });
      mus_disarm_allocation_failure();
    });
    fresh.join();
    EXPECT_TRUE(refused);
  }
}

// The file a header goes to may be descriptor 0, in a process that has no
// standard input.
TEST(WriterRefusalsDeathTest, HeaderGoesToDescriptorZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fixture::TempDir dir;
  std::string path = dir.file("zero.snd");
  EXPECT_EXIT(
      {
        close(0);
        int result = write_header_to_path(path.c_str(), mus_next, 8000, 1, 0, 0, mus_bshort);
        std::exit(result == 0 && fixture::read_file(path).size() == 28 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(WriterRefusals, NewFileIsCreatedForOwnerOnlyAndTruncated) {
  fixture::TempDir dir;
  std::string path = dir.write("old", Bytes{}.fill(5000, 0xEE));
  EXPECT_EQ(write_header_to_path(path.c_str(), mus_next, 8000, 1, 0, 0, mus_bshort), 0);
  EXPECT_EQ(fixture::read_file(path).size(), 28u);
  std::string fresh = dir.file("fresh");
  EXPECT_EQ(write_header_to_path(fresh.c_str(), mus_next, 8000, 1, 0, 0, mus_bshort), 0);
  struct stat status {};
  ASSERT_EQ(stat(fresh.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(WriterRefusals, FailedHeaderWriteIsReportedNotSuccess) {
  int descriptor = open("/dev/full", O_WRONLY);
  if (descriptor < 0) GTEST_SKIP() << "/dev/full is not available";
  fixture::ReportCapture reports;
  EXPECT_EQ(write_header_to_descriptor(descriptor, mus_nist, 8000, 1, 0, 0, mus_bshort), -1);
  EXPECT_TRUE(last_report_is(reports, mus_write_error, "can't write header to file"));
  close(descriptor);
}

}  // namespace
