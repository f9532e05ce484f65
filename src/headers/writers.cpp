// Writing the header of a new sound file: decide that the header can be
// written, create the file, lay out the header of the requested type, close
// it again. The sound-file layer reopens the file to append samples at the
// data location the writer leaves in HeaderState.

#include <cerrno>
#include <cstring>

#include "headers/headers.h"
#include "headers/writer_formats.h"
#include "headers/writers_staging.h"
#include "io/os_calls.h"
#include "platform/files.h"

bool mus_header_can_be_written(int header_type, int data_location, int samples, int data_format,
                               std::string_view comment) {
  std::int64_t header_bytes = written_header_bytes(header_type, comment);
  if (header_bytes < 0) {
    mus_report_error(mus_unsupported_header_type, "can't write %s header: no writer for it\n  [%s[%d] %s]",
                     mus_header_type_name(header_type), MUS_LOC("headers"));
    return false;
  }
  if (!mus_header_writable(header_type, data_format)) {
    report_unwritable_format(header_type, data_format);
    return false;
  }
  // Sun/NeXT alone places its data where the caller asks, 28 bytes at least.
  if (header_type == mus_next && data_location > header_bytes) header_bytes = data_location;
  // Checked in 64 bits before it is narrowed for the writers.
  if (!check_header_data_bytes(header_type, header_bytes, mus_samples_to_bytes(data_format, samples)))
    return false;
  if (initialize_header_state() != 0 || header_state().header_buffer == nullptr) {
    mus_report_error(mus_memory_allocation_failed, "no header buffer to write a header in\n  [%s[%d] %s]",
                     MUS_LOC("headers"));
    return false;
  }
  return true;
}

bool mus_header_writable(int header_type, int data_format) {
  switch (header_type) {
    case mus_next:
      return next_writes(data_format);
    case mus_aifc:
      return aifc_writes(data_format);
    case mus_nist:
      return nist_writes(data_format);
    case mus_ircam:
      return ircam_writes(data_format);
    default:
      return false;
  }
}

int report_unwritable_format(int header_type, int data_format) {
  const char* name = refused_format_name(data_format);
  switch (header_type) {
    case mus_next:
      mus_report_error(mus_unsupported_data_format,
                       "can't write NeXT/Sun data format: %d (%s)\n  [%s[%d] %s]", data_format, name,
                       MUS_LOC("headers"));
      break;
    case mus_aifc:
      mus_report_error(mus_unsupported_data_format, "can't write AIFF data format: %d (%s)\n  [%s[%d] %s]",
                       data_format, name, MUS_LOC("headers"));
      break;
    case mus_ircam:
      mus_report_error(mus_unsupported_data_format,
                       "IRCAM unsupported sound data format type: %d (%s)\n  [%s[%d] %s]", data_format, name,
                       MUS_LOC("headers"));
      break;
    default:
      mus_report_error(mus_unsupported_data_format, "can't write %s data format: %d (%s)\n  [%s[%d] %s]",
                       mus_header_type_name(header_type), data_format, name, MUS_LOC("headers"));
      break;
  }
  return -1;
}

int write_header_to_path(const char* path, int header_type, int srate, int chans, int data_location,
                         int samples, int data_format) {
  if (path != nullptr && !mus_header_can_be_written(header_type, data_location, samples, data_format))
    return -1;
  int descriptor = path != nullptr ? mus_file_create(path) : -1;
  if (descriptor < 0) {
    mus_report_error(mus_cant_open_file, "can't write header of %s: %s\n  [%s[%d] %s]",
                     path != nullptr ? path : "(null)",
                     platform::error_text(path != nullptr ? errno : EINVAL), MUS_LOC("headers"));
    return -1;
  }
  int result =
      write_header_to_descriptor(descriptor, header_type, srate, chans, data_location, samples, data_format);
  if (mus_os_close(descriptor) != 0) {
    mus_report_error(mus_cant_close_file, "can't close %s: %s\n  [%s[%d] %s]", path,
                     platform::error_text(errno), MUS_LOC("headers"));
    return -1;
  }
  return result;
}

int write_header_to_descriptor(int descriptor, int header_type, int srate, int chans, int data_location,
                               int samples, int data_format, std::string_view comment) {
  if (!mus_header_can_be_written(header_type, data_location, samples, data_format, comment)) return -1;
  int data_size = static_cast<int>(mus_samples_to_bytes(data_format, samples));
  switch (header_type) {
    case mus_next:
      return write_next_header(descriptor, srate, chans, data_location, data_size, data_format, comment);
    case mus_aifc:
      return write_aifc_header(descriptor, srate, chans, data_size, data_format, comment);
    case mus_nist:
      return write_nist_header(descriptor, srate, chans, data_size, data_format, comment);
    default:
      return write_ircam_header(descriptor, srate, chans, data_size, data_format, comment);
  }
}
