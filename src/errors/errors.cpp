#include "errors/errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "errors/alloc.h"

namespace {
char* error_message_buffer = nullptr;
mus_error_handler_t installed_handler = nullptr;
char last_error_text[mus_error_buffer_size] = {0};
int last_error_code = 0;
std::FILE* message_stream = nullptr;  // null: standard output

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

// vsnprintf cuts a long message to the buffer, terminator included.
void format_into(char* buffer, const char* format, va_list arguments) {
  std::vsnprintf(buffer, mus_error_buffer_size, format, arguments);
}
}  // namespace

int mus_report_error(int code, const char* format, ...) {
  char local[mus_error_buffer_size];
  char* text = error_message_buffer != nullptr ? error_message_buffer : local;
  va_list arguments;
  va_start(arguments, format);
  format_into(text, format, arguments);
  va_end(arguments);

  std::memcpy(last_error_text, text, mus_error_buffer_size);
  last_error_code = code;
  if (installed_handler != nullptr) return installed_handler(code, text);
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  return 0;
}

int mus_report_message(const char* format, ...) {
  char local[mus_error_buffer_size];
  char* text = error_message_buffer != nullptr ? error_message_buffer : local;
  va_list arguments;
  va_start(arguments, format);
  format_into(text, format, arguments);
  va_end(arguments);
  std::fputs(text, message_stream != nullptr ? message_stream : stdout);
  return 0;
}

void mus_set_message_stream(std::FILE* stream) { message_stream = stream; }

mus_error_handler_t mus_set_error_handler(mus_error_handler_t handler) {
  mus_error_handler_t previous = installed_handler;
  installed_handler = handler;
  return previous;
}

int mus_context_error_handler(int, const char* text) {
  std::fputs(text, stderr);
  return 0;
}

void mus_begin_error_context() { installed_handler = mus_context_error_handler; }
void mus_end_error_context() { installed_handler = nullptr; }

const char* mus_error_code_name(int code) {
  for (const CodeName& entry : code_names)
    if (entry.code == code) return entry.text;
  return "unknown error";
}

int mus_allocate_error_buffer() {
  if (error_message_buffer != nullptr) return 0;
  error_message_buffer = static_cast<char*>(mus_calloc(mus_error_buffer_size, 1));
  return error_message_buffer != nullptr ? 0 : -1;
}

void mus_release_error_buffer() {
  mus_free(error_message_buffer);
  error_message_buffer = nullptr;
}

const char* mus_error_buffer() { return error_message_buffer; }
const char* mus_last_error_text() { return last_error_text; }
int mus_last_error_code() { return last_error_code; }
