// Error reporting: the bottom layer of the sound-file library.
//
// Every layer reports a failure the same way: an error code and a printf-style
// message go to mus_report_error, then the caller returns its own failure
// value (as a rule -1). Reporting never aborts and never unwinds; it only
// produces text. Messages end with the location trailer "\n  [%s[%d] %s]",
// filled by MUS_LOC(unit): the source unit, the line and an empty function name.
#pragma once

#include <cstddef>
#include <cstdio>

enum mus_error_code : int {
  mus_no_error = 0,
  mus_memory_allocation_failed = 9,
  mus_cant_open_file = 11,
  mus_unsupported_data_format = 19,
  mus_header_read_failed = 20,
  mus_unsupported_header_type = 22,
  mus_file_descriptors_not_initialized = 23,
  mus_not_a_sound_file = 24,
  mus_file_closed = 25,
  mus_write_error = 26,
  mus_read_error = 27,
  mus_cant_close_file = 58,
};

// The trailer arguments for a report from `unit` ("headers", "io", "sound").
#define MUS_LOC(unit) (unit), __LINE__, ""

// Size of the shared message buffer: at most 255 characters and the terminator.
inline constexpr std::size_t mus_error_buffer_size = 256;

using mus_error_handler_t = int (*)(int code, const char* text);

// Formats into the shared buffer (cut to 255 characters), then hands the text to
// the installed handler, or writes it to standard error followed by a newline.
// The formatted text is never used as a format again.
int mus_report_error(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Informational channel: formats and writes to standard output, no newline added.
int mus_report_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where mus_report_message writes (standard output unless changed). A host
// that prints machine-readable output on standard output moves the notes away.
void mus_set_message_stream(std::FILE* stream);

// Installs `handler` (null for none) and returns the one installed before.
mus_error_handler_t mus_set_error_handler(mus_error_handler_t handler);

// The context the sound-file layer puts around its queries: reports inside it
// reach standard error without the trailing newline.
void mus_begin_error_context();
void mus_end_error_context();
int mus_context_error_handler(int code, const char* text);

// The text that names an error code ("can't open file"), or "unknown error".
const char* mus_error_code_name(int code);

// The shared 256-byte message buffer, allocated once by the library's
// initialisation. Until it exists (or after a failed initialisation released
// it) reports format into a buffer of their own, so no report ever touches
// freed memory.
int mus_allocate_error_buffer();  // 0, or -1 when it cannot be allocated
void mus_release_error_buffer();
const char* mus_error_buffer();  // null when not allocated

// The last text given to mus_report_error (whatever reached it), for callers
// that pass a library failure on as a one-line reason; empty when none.
const char* mus_last_error_text();
int mus_last_error_code();
