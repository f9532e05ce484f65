// Writing the header of a new sound file: create the file, lay out the header
// of the requested type, close it again. The sound-file layer reopens the file
// to append samples at the data location the writer leaves in HeaderState.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "headers/headers.h"
#include "headers/writers_staging.h"

int write_header_to_path(const char* path, int header_type, int srate, int chans, int data_location,
                         int samples, int data_format) {
  int descriptor = path != nullptr ? mus_file_create(path) : -1;
  if (descriptor < 0) {
    mus_report_error(mus_cant_open_file, "can't write header of %s: %s\n  [%s[%d] %s]",
                     path != nullptr ? path : "(null)", std::strerror(path != nullptr ? errno : EINVAL),
                     MUS_LOC("headers"));
    return -1;
  }
  int result =
      write_header_to_descriptor(descriptor, header_type, srate, chans, data_location, samples, data_format);
  if (close(descriptor) != 0) {
    mus_report_error(mus_cant_close_file, "can't close file %d, %s: %s\n  [%s[%d] %s]", descriptor, path,
                     std::strerror(errno), MUS_LOC("headers"));
    return -1;
  }
  return result;
}

int write_header_to_descriptor(int descriptor, int header_type, int srate, int chans, int data_location,
                               int samples, int data_format) {
  std::int64_t data_bytes = mus_samples_to_bytes(data_format, samples);
  std::int64_t header_bytes = written_header_bytes(header_type);
  if (header_bytes < 0) {
    mus_report_error(mus_unsupported_header_type, "can't write %s header: no writer for it\n  [%s[%d] %s]",
                     mus_header_type_name(header_type), MUS_LOC("headers"));
    return -1;
  }
  // Checked in 64 bits before it is narrowed for the writers.
  if (!check_header_data_bytes(header_type, header_bytes, data_bytes)) return -1;
  int data_size = static_cast<int>(data_bytes);
  switch (header_type) {
    case mus_next:
      return write_next_header(descriptor, srate, chans, data_location, data_size, data_format);
    case mus_aifc:
      return write_aifc_header(descriptor, srate, chans, data_size, data_format);
    case mus_nist:
      return write_nist_header(descriptor, srate, chans, data_size, data_format);
    default:
      return write_ircam_header(descriptor, srate, chans, data_size, data_format);
  }
}
