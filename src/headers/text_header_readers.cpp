// Header types whose header is text: Comdisco SPW signal files, snack SMP
// and Portable Voice Format.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "headers/file_bytes.h"
#include "headers/headers.h"
#include "headers/other_readers.h"
#include "headers/reader_support.h"

namespace {

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The number `skip` characters into the line ("sftot=16000": 6).
int number_after(const std::string& text, std::size_t skip) {
  return skip < text.size() ? truncate_to_int32(leading_number(text.substr(skip))) : 0;
}

// The next decimal number of a text, saturated to 32 bits; false when there is none.
bool next_decimal(const char*& text, int* value) {
  char* end = nullptr;
  long number = std::strtol(text, &end, 10);
  if (end == text) return false;
  text = end;
  *value = clamp_to_int32(number);
  return true;
}

// ---- Comdisco SPW ----------------------------------------------------------
// "$SIGNAL_FILE 9" is followed by "$" section lines and "Name = value" items;
// "$DATA BINARY" (or "$DATA ASCII") is the last header line.
constexpr std::int64_t comdisco_first_line = 15;

struct ComdiscoScan {
  std::int64_t comment_start = -1;  // an open $USER_COMMENT section
  bool samples_stated = false;
};

// The value of a "Name = value" item, blanks after the equals sign skipped.
std::string item_value(const std::string& line) {
  std::size_t equals = line.find('=');
  if (equals == std::string::npos) return {};
  std::size_t first = line.find_first_not_of(" \t", equals + 1);
  return first == std::string::npos ? std::string{} : line.substr(first);
}

void read_comdisco_item(const std::string& line, ComdiscoScan& scan) {
  HeaderState& st = header_state();
  std::string value = item_value(line);
  std::string name = line.substr(0, 8);
  if (name == "Sampling") {
    st.srate = truncate_to_int32(leading_number(value));
  } else if (name == "Number o") {
    st.samples = truncate_to_int32(leading_number(value));
    if (st.samples < 0) st.samples = 0;
    scan.samples_stated = true;
  } else if (name == "Signal T" && value.size() > 1) {
    if (value[1] == 'o') st.data_format = mus_bdouble;  // "Double"
    if (value[1] == 'l') st.data_format = mus_bfloat;   // "Float"
  } else if (name == "Fixed Po" && value.size() > 1 && value[1] == '8') {
    st.data_format = mus_byte;  // "<8,...>"
  }
}

void close_comdisco_comment(const TextLine& line, ComdiscoScan& scan) {
  if (scan.comment_start < 0) return;
  header_state().comment_start = scan.comment_start;
  header_state().comment_end = line.start - 1;
  scan.comment_start = -1;
}

}  // namespace

int read_comdisco_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.data_format = mus_bshort;
  st.chans = 1;
  st.srate = 0;
  st.data_location = 0;
  ComdiscoScan scan;
  std::int64_t position = comdisco_first_line;
  while (auto line = bytes.line(position, file_bytes)) {
    position = line->next;
    if (starts_with(line->text, "$")) close_comdisco_comment(*line, scan);
    if (starts_with(line->text, "$DATA BINARY") || starts_with(line->text, "$DATA ASCII")) {
      st.data_location = line->next;
      if (!scan.samples_stated) set_samples_from_data_bytes(file_bytes - line->next);
      return 0;
    }
    if (starts_with(line->text, "$USER_COMMENT"))
      scan.comment_start = line->next;
    else if (!starts_with(line->text, "$") && scan.comment_start < 0)
      read_comdisco_item(line->text, scan);
  }
  return -1;  // no "$DATA" line: the header never ends
}

// ---- snack SMP ---------------------------------------------------------------
// "file=samp" and "name=value" lines in a 1024-byte header.
int read_snack_smp_header(int descriptor) {
  constexpr std::int64_t header_bytes = 1024;
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.data_location = header_bytes;
  st.chans = 1;
  st.srate = 8000;
  st.data_format = mus_lshort;
  std::int64_t position = 10;
  while (auto line = bytes.line(position, 10 + header_bytes)) {
    position = line->next;
    const std::string& text = line->text;
    if (starts_with(text, "sftot")) st.srate = number_after(text, 6);
    if (starts_with(text, "nchans")) st.chans = number_after(text, 7);
    if (starts_with(text, "msb") && text.size() >= 9 && text.compare(4, 5, "first") == 0)
      st.data_format = mus_bshort;
  }
  set_samples_from_data_bytes(file_bytes - header_bytes);
  return 0;
}

// ---- Portable Voice Format -------------------------------------------------
// "PVF1\n" then "channels rate bits\n" in decimal; PVF2 is not supported.
int read_pvf_header(int descriptor) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  std::int64_t file_bytes = record_true_file_length(descriptor);
  st.chans = 1;
  st.srate = 0;
  st.data_location = 0;
  if (bytes.matches(0, "PVF2")) {
    st.data_format = mus_unknown;
    return -1;
  }
  std::int64_t line_end = -1;
  for (std::int64_t i = 6; i < 32 && line_end < 0; ++i)
    if (bytes.u8(i).value_or(0) == '\n') line_end = i;
  if (line_end < 0) return -1;
  std::string numbers;
  for (std::int64_t i = 5; i < line_end; ++i) numbers.push_back(static_cast<char>(bytes.u8(i).value_or(' ')));
  int chans = 1, srate = -1, bits = 8;
  const char* text = numbers.c_str();
  if (next_decimal(text, &chans) && next_decimal(text, &srate)) next_decimal(text, &bits);
  st.chans = chans < 1 ? 1 : chans;
  st.srate = srate < 0 ? 8000 : srate;
  if (bits < 8) bits = 8;
  st.data_format = bits == 8 ? mus_byte : (bits == 16 ? mus_bshort : mus_bint);
  st.data_location = line_end + 1;
  set_samples_from_data_bytes(file_bytes - st.data_location);
  return 0;
}
