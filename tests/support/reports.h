// Collects the library's error reports during a test instead of printing
// them, and restores the handler that was installed before.
#pragma once

#include <string>
#include <vector>

#include "errors/errors.h"

namespace fixture {

struct Report {
  int code;
  std::string text;
};

class ReportCapture {
 public:
  ReportCapture() : previous_(mus_set_error_handler(&ReportCapture::record)) { reports().clear(); }
  ~ReportCapture() { mus_set_error_handler(previous_); }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  const std::vector<Report>& all() const { return reports(); }
  bool empty() const { return reports().empty(); }
  int last_code() const { return reports().empty() ? 0 : reports().back().code; }
  std::string last_text() const { return reports().empty() ? std::string() : reports().back().text; }
  void clear() { reports().clear(); }

 private:
  static std::vector<Report>& reports() {
    static std::vector<Report> collected;
    return collected;
  }
  static int record(int code, const char* text) {
    reports().push_back({code, text != nullptr ? text : ""});
    return 0;
  }
  mus_error_handler_t previous_;
};

}  // namespace fixture
