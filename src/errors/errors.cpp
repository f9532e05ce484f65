#include "errors/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "errors/alloc.h"
#include "errors/lock.h"

namespace {
// The shared message buffer is formatted into under its lock; what a report
// hands on (to the handler, to standard error, to mus_last_error_text) is the
// reporting thread's own copy, which no other thread writes.
char* error_message_buffer = nullptr;
MusLock message_buffer_lock;

// What each thread installs and last reported. Plain data with zero
// initialisation, so a new thread starts with no handler, no context and no
// report, and nothing needs tearing down when it ends.
struct ThreadReports {
  mus_error_handler_t handler;
  mus_error_handler_t handler_before_context;
  int context_depth;
  int last_code;
  std::FILE* message_stream;  // null: standard output
  char last_text[mus_error_buffer_size];
};
thread_local ThreadReports reports{};

struct CodeName {
  int code;
  const char* text;
};

constexpr CodeName code_names[] = {
    {mus_no_error, "no error"},
    {mus_memory_allocation_failed, "memory allocation failed"},
    {mus_cant_open_file, "can't open file"},
    {mus_unsupported_data_format, "unsupported data format"},
    {mus_header_read_failed, "header read failed"},
    {mus_unsupported_header_type, "unsupported header type"},
    {mus_file_descriptors_not_initialized, "file descriptors not initialized"},
    {mus_not_a_sound_file, "not a sound file"},
    {mus_file_closed, "file closed"},
    {mus_write_error, "write error"},
    {mus_read_error, "read error"},
    {mus_cant_close_file, "can't close file"},
};

// Formats into the shared buffer when there is one (else straight into
// `out`), cut to the buffer's size, terminator included, and leaves the text
// in `out`.
void format_into(char* out, const char* format, va_list arguments) {
  MusLockHold hold(message_buffer_lock);
  char* text = error_message_buffer != nullptr ? error_message_buffer : out;
  std::vsnprintf(text, mus_error_buffer_size, format, arguments);
  if (text != out) std::memcpy(out, text, mus_error_buffer_size);
}
}  // namespace

int mus_report_error(int code, const char* format, ...) {
  char text[mus_error_buffer_size];
  va_list arguments;
  va_start(arguments, format);
  format_into(text, format, arguments);
  va_end(arguments);

  std::memcpy(reports.last_text, text, mus_error_buffer_size);
  reports.last_code = code;
  if (reports.handler != nullptr) return reports.handler(code, reports.last_text);
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  return 0;
}

int mus_report_message(const char* format, ...) {
  char text[mus_error_buffer_size];
  va_list arguments;
  va_start(arguments, format);
  format_into(text, format, arguments);
  va_end(arguments);
  std::fputs(text, reports.message_stream != nullptr ? reports.message_stream : stdout);
  return 0;
}

void mus_set_message_stream(std::FILE* stream) { reports.message_stream = stream; }

mus_error_handler_t mus_set_error_handler(mus_error_handler_t handler) {
  mus_error_handler_t previous = reports.handler;
  reports.handler = handler;
  return previous;
}

int mus_context_error_handler(int, const char* text) {
  std::fputs(text, stderr);
  return 0;
}

// Contexts nest: the outermost begin keeps the handler it replaces, and the
// matching end puts it back.
void mus_begin_error_context() {
  if (reports.context_depth++ == 0) reports.handler_before_context = reports.handler;
  reports.handler = mus_context_error_handler;
}

void mus_end_error_context() {
  if (reports.context_depth == 0) return;
  if (--reports.context_depth == 0) {
    reports.handler = reports.handler_before_context;
    reports.handler_before_context = nullptr;
  }
}

const char* mus_error_code_name(int code) {
  for (const CodeName& entry : code_names)
    if (entry.code == code) return entry.text;
  return "unknown error";
}

int mus_allocate_error_buffer() {
  MusLockHold hold(message_buffer_lock);
  if (error_message_buffer != nullptr) return 0;
  error_message_buffer = static_cast<char*>(mus_calloc(mus_error_buffer_size, 1));
  return error_message_buffer != nullptr ? 0 : -1;
}

void mus_release_error_buffer() {
  MusLockHold hold(message_buffer_lock);
  mus_free(error_message_buffer);
  error_message_buffer = nullptr;
}

const char* mus_error_buffer() {
  MusLockHold hold(message_buffer_lock);
  return error_message_buffer;
}
const char* mus_last_error_text() { return reports.last_text; }
int mus_last_error_code() { return reports.last_code; }
