#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "errors/alloc.h"
#include "errors/errors.h"

namespace {

TEST(ErrorReport, OutsideContextWritesTextAndOneNewline) {
  testing::internal::CaptureStderr();
  mus_report_error(mus_cant_open_file, "can't open %s: %s\n  [%s[%d] %s]", "a.aif", "No such file", "sound",
                   7, "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open a.aif: No such file\n  [sound[7] ]\n");
}

TEST(ErrorReport, InsideContextNoNewlineAndEndRestoresIt) {
  testing::internal::CaptureStderr();
  mus_begin_error_context();
  mus_report_error(mus_header_read_failed, "in%s", "side");
  mus_end_error_context();
  mus_report_error(mus_header_read_failed, "out%s", "side");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "inside"
            "outside\n");
  EXPECT_EQ(mus_set_error_handler(nullptr), nullptr);
}

TEST(ErrorReport, PercentInArgumentIsWrittenLiterally) {
  testing::internal::CaptureStderr();
  mus_report_error(mus_cant_open_file, "can't open %s", "%s%d%n.aif");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open %s%d%n.aif\n");
}

int seenCode = 0;
std::string seenText;
int recordingHandler(int code, const char* text) {
  seenCode = code;
  seenText = text;
  return 0;
}

TEST(ErrorReport, HandlerGetsCodeAndTextAndIsReplaced) {
  EXPECT_EQ(mus_set_error_handler(recordingHandler), nullptr);
  mus_report_error(mus_write_error, "%s\n  [%s[%d] %s]", "short write", MUS_LOC("io"));
  EXPECT_EQ(seenCode, mus_write_error);
  EXPECT_EQ(seenText.rfind("short write\n  [io[", 0), 0u);
  EXPECT_EQ(seenText.back(), ']');
  EXPECT_EQ(mus_set_error_handler(nullptr), recordingHandler);
}

TEST(ErrorReport, LongMessageIsCutTo255Characters) {
  ASSERT_EQ(mus_allocate_error_buffer(), 0);
  std::string longPath(1000, 'x');
  EXPECT_EQ(mus_set_error_handler(recordingHandler), nullptr);
  mus_report_error(mus_cant_open_file, "can't open %s", longPath.c_str());
  mus_set_error_handler(nullptr);
  EXPECT_EQ(seenText.size(), 255u);
  EXPECT_EQ(std::string(mus_last_error_text()).size(), 255u);
}

TEST(ErrorReport, MessagesGoToStandardOutputWithoutNewline) {
  testing::internal::CaptureStdout();
  mus_report_message("%s[%d] %s: ran out of auxiliary comment space", "headers", 12, "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "headers[12] : ran out of auxiliary comment space");
}

TEST(ErrorReport, ReportsWorkWithoutTheSharedBuffer) {
  mus_release_error_buffer();
  ASSERT_EQ(mus_error_buffer(), nullptr);
  testing::internal::CaptureStderr();
  mus_report_error(mus_file_closed, "attempt to read closed file %s", "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "attempt to read closed file x\n");
  mus_arm_allocation_failure(0);
  EXPECT_EQ(mus_allocate_error_buffer(), -1);
  mus_disarm_allocation_failure();
  EXPECT_EQ(mus_allocate_error_buffer(), 0);
}

TEST(ErrorCodes, NamesOfEveryCode) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {9, "memory allocation failed"},
      {11, "can't open file"},
      {19, "unsupported data format"},
      {20, "header read failed"},
      {22, "unsupported header type"},
      {23, "file descriptors not initialized"},
      {24, "not a sound file"},
      {25, "file closed"},
      {26, "write error"},
      {27, "read error"},
      {58, "can't close file"},
  };
  for (const Case& c : cases) EXPECT_STREQ(mus_error_code_name(c.code), c.text) << c.code;
}

}  // namespace

namespace {

int otherHandlerCalls = 0;
int countingHandler(int, const char*) {
  ++otherHandlerCalls;
  return 0;
}

TEST(ErrorContext, EndPutsBackTheHandlerInstalledBeforeEvenWhenNested) {
  mus_set_error_handler(recordingHandler);
  mus_begin_error_context();
  mus_begin_error_context();
  mus_end_error_context();
  testing::internal::CaptureStderr();
  mus_report_error(mus_header_read_failed, "still%s", "inside");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "stillinside");
  mus_end_error_context();
  seenText.clear();
  mus_report_error(mus_header_read_failed, "after");
  EXPECT_EQ(seenText, "after");
  // An end without a begin changes nothing.
  mus_end_error_context();
  EXPECT_EQ(mus_set_error_handler(nullptr), recordingHandler);
}

// Each thread has its own handler, context and last report: a report made on
// one thread never reaches the handler another installed.
TEST(ErrorReport, HandlersAndLastReportsBelongToTheirThread) {
  otherHandlerCalls = 0;
  mus_set_error_handler(countingHandler);
  mus_report_error(mus_write_error, "main thread");
  std::string workerText;
  int workerCode = 0;
  std::thread worker([&] {
    EXPECT_EQ(mus_set_error_handler(recordingHandler), nullptr);
    EXPECT_EQ(mus_last_error_code(), 0);
    mus_begin_error_context();
    mus_end_error_context();
    mus_report_error(mus_cant_open_file, "worker %d", 2);
    workerText = mus_last_error_text();
    workerCode = mus_last_error_code();
    mus_set_error_handler(nullptr);
  });
  worker.join();
  EXPECT_EQ(otherHandlerCalls, 1);
  EXPECT_EQ(workerText, "worker 2");
  EXPECT_EQ(workerCode, mus_cant_open_file);
  EXPECT_STREQ(mus_last_error_text(), "main thread");
  EXPECT_EQ(mus_last_error_code(), mus_write_error);
  EXPECT_EQ(mus_set_error_handler(nullptr), countingHandler);
}

}  // namespace
