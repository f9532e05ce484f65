// NIST (SPHERE): a text header of "name -type value" lines after an 8-byte
// magic and an 8-byte decimal header length, ended by "end_head". The scan
// reads the header a line at a time and never past the header length, the
// 1024-byte mark or the end of the file.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "headers/headers.h"
#include "headers/reader_support.h"

namespace {

constexpr int nist_fields_offset = 16;
constexpr int nist_line_bytes = 80;
constexpr int nist_scan_limit = 1024;
constexpr int big_endian_code = 10;
constexpr int packed_code = 2;  // "shortpack" and its kin: no data format

// Past any count a stream can deliver (2^32 samples), and small enough that
// the count times any 32-bit sample width stays inside 64 bits.
constexpr std::int64_t largest_count = std::int64_t{1} << 32;

// A decimal number as the C library's atoi reads it, but in 64 bits and
// saturated at largest_count either way: leading blanks, an optional sign,
// digits; 0 when there are none.
std::int64_t leading_number64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > largest_count) value = largest_count;  // far past the range; stop growing
  }
  return negative ? -value : value;
}

// The same saturated to 32 bits.
int leading_number(std::string_view text) { return clamp_to_int32(leading_number64(text)); }

// The text of a field's value: after the type marker and its blank, without
// trailing blanks or a carriage return; empty when the line has none.
std::string_view field_text(std::string_view line, std::size_t name_end) {
  std::size_t marker = line.find('-', name_end);
  if (marker == std::string_view::npos || marker + 1 >= nist_line_bytes) return {};
  std::size_t blank = line.find(' ', marker + 1);
  if (blank == std::string_view::npos) return {};
  std::string_view value = line.substr(blank + 1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
    value.remove_suffix(1);
  return value;
}

// How the samples are coded, by the "sample_coding" field. Only the plain
// codings are told apart; any other value ("pcm,embedded-shorten-v2.00" and
// the like) leaves the reading as it is without the field.
enum class SampleCoding { absent, pcm, mulaw, alaw };

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

SampleCoding coding_of(std::string_view value) {
  if (same_word(value, "pcm")) return SampleCoding::pcm;
  if (same_word(value, "ulaw") || same_word(value, "mu-law")) return SampleCoding::mulaw;
  if (same_word(value, "alaw")) return SampleCoding::alaw;
  return SampleCoding::absent;
}

struct NistFields {
  std::int64_t sample_count = 0;  // in 64 bits: a count past 2^31 - 1 is refused by its reader, not cut
  bool sample_count_stated = false;
  int bytes_per_sample = 0;
  int byte_order = big_endian_code;
  SampleCoding coding = SampleCoding::absent;
  bool ended = false;
};

// The number a field's value stands for. A value that begins with "s" counts as 2.
int field_number(std::string_view value) {
  if (!value.empty() && value[0] == 's') return packed_code;
  return leading_number(value);
}

void take_field(std::string_view name, std::string_view text, std::int64_t line_end, NistFields& fields) {
  HeaderState& hs = header_state();
  int value = field_number(text);
  if (name == "sample_rate")
    hs.srate = value;
  else if (name == "channel_count")
    hs.chans = value;
  else if (name == "end_head") {
    hs.comment_end = line_end - 9;
    fields.ended = true;
  } else if (name == "sample_count") {
    fields.sample_count = !text.empty() && text[0] == 's' ? packed_code : leading_number64(text);
    fields.sample_count_stated = true;
  } else if (fields.bytes_per_sample == 0 && name == "sample_n_bytes")
    fields.bytes_per_sample = value;
  else if (fields.bytes_per_sample == 0 && name == "sample_sig_bits")
    fields.bytes_per_sample = value >= 0 ? value / 8 : -((-(std::int64_t{value}) + 7) / 8);
  else if (name == "sample_byte_format")
    fields.byte_order = value;
  else if (name == "sample_coding")
    fields.coding = coding_of(text);
}

// One-byte samples are mu-law unless sample_coding says otherwise: NIST files
// without the field have always been read so.
int one_byte_format(SampleCoding coding) {
  switch (coding) {
    case SampleCoding::pcm:
      return mus_byte;
    case SampleCoding::alaw:
      return mus_alaw;
    default:
      return mus_mulaw;
  }
}

int data_format_of(const NistFields& fields) {
  bool big = fields.byte_order == big_endian_code;
  switch (fields.bytes_per_sample) {
    case 1:
      return one_byte_format(fields.coding);
    case 2:
      return big ? mus_bshort : mus_lshort;
    case 3:
      return big ? mus_b24int : mus_l24int;
    case 4:
      return big ? mus_bint : mus_lint;
    default:
      return mus_byte;
  }
}

// A NIST header as a writer's Open leaves it: complete, with a sample count
// of 0 and samples that are not packed.
bool left_as_opened(const NistFields& fields) {
  return fields.ended && fields.sample_count_stated && fields.sample_count == 0 &&
         fields.byte_order != packed_code;
}

int report_long_field(int length) {
  HeaderState& hs = header_state();
  hs.header_type = mus_raw;
  hs.data_format = -1;
  mus_report_error(mus_unsupported_header_type, "invalid NIST header (field length = %d)?\n  [%s[%d] %s]",
                   length, MUS_LOC("headers"));
  return -1;
}

// The header length in bytes 8..15: leading blanks, then digits.
int header_length_field() {
  const unsigned char* b = header_state().header_buffer;
  int end = header_buffer_valid_bytes() < 16 ? header_buffer_valid_bytes() : 16;
  int i = 8;
  while (i < end && b[i] == ' ') ++i;
  std::int64_t value = 0;
  for (; i < end && b[i] >= '0' && b[i] <= '9'; ++i) value = value * 10 + (b[i] - '0');
  return clamp_to_int32(value);
}

// Reads the field lines into `fields`; 0, or -1 after reporting a field name
// that fills a whole line.
int scan_nist_fields(int descriptor, NistFields& fields) {
  HeaderState& hs = header_state();
  HeaderByteCursor cursor(descriptor, header_buffer_valid_bytes());
  std::int64_t position = nist_fields_offset;
  const std::int64_t header_end = hs.data_location;
  char line[nist_line_bytes];
  while (position < header_end && position <= nist_scan_limit) {
    int length = 0;
    std::int64_t line_end = -1;  // offset of the byte that ended the line
    bool file_ended = false;
    while (length < nist_line_bytes && position < header_end) {
      int byte = cursor.byte_at(position);
      if (byte < 0) {
        file_ended = true;
        break;
      }
      if (byte == '\n' || byte == 0) {
        line_end = position++;
        break;
      }
      line[length++] = static_cast<char>(byte);
      ++position;
    }
    if (line_end < 0) line_end = position;
    std::string_view text(line, static_cast<std::size_t>(length));
    std::size_t name_length = text.find(' ');
    if (name_length == std::string_view::npos) name_length = text.size();
    if (name_length >= nist_line_bytes) return report_long_field(static_cast<int>(name_length));
    std::string_view name = text.substr(0, name_length);
    take_field(name, field_text(text, name_length), line_end, fields);
    if (fields.ended || file_ended) break;
  }
  return 0;
}

// Whether sample_count counts frames rather than the samples of all channels.
// This library writes the count over all channels; other programs write
// frames. The count is taken as frames when, and only when, that reading
// accounts exactly for the sound data in the file and the other does not,
// so every file whose data agrees with its count over all channels reads as
// it always has.
bool counts_frames(const NistFields& fields, int chans, std::int64_t file_data_bytes) {
  if (chans < 2 || fields.sample_count <= 0 || fields.bytes_per_sample < 1 || fields.bytes_per_sample > 4)
    return false;
  // Divided rather than multiplied: the count times its width times the
  // channels can pass the range of 64 bits.
  std::int64_t all_channels_bytes = fields.sample_count * fields.bytes_per_sample;
  return file_data_bytes % chans == 0 && file_data_bytes / chans == all_channels_bytes &&
         all_channels_bytes != file_data_bytes;
}

// Without a sample_count field (SoX writes such headers to a pipe, where it
// cannot go back to fill the count in) the samples are the whole frames of
// the data after the header.
std::int64_t whole_frames_after_header(std::int64_t file_length) {
  HeaderState& hs = header_state();
  if (hs.data_location <= 0 || file_length <= hs.data_location || hs.data_format < mus_first_data_format)
    return 0;
  std::int64_t frame_bytes =
      std::int64_t{mus_data_format_bytes_per_sample(hs.data_format)} * (hs.chans > 0 ? hs.chans : 1);
  if (frame_bytes <= 0) return 0;
  std::int64_t held = file_length - hs.data_location;
  return held - held % frame_bytes;
}

}  // namespace

int read_nist_header(int descriptor) {
  HeaderState& hs = header_state();
  hs.type_specifier = header_bytes_valid(0, 4) ? get_le_int(hs.header_buffer) : 0;
  hs.data_location = header_length_field();
  hs.srate = hs.chans = 0;
  hs.comment_start = hs.comment_end = nist_fields_offset;
  hs.unfinished = 0;
  NistFields fields;
  std::int64_t file_length = record_true_file_length(descriptor);
  if (scan_nist_fields(descriptor, fields) != 0) return -1;

  // G.711 samples are one byte each, whether or not sample_n_bytes says so.
  if (fields.bytes_per_sample == 0 &&
      (fields.coding == SampleCoding::mulaw || fields.coding == SampleCoding::alaw))
    fields.bytes_per_sample = 1;
  // A width and a count read from the text can multiply past 64 bits (both
  // are held to their own ranges, not to each other's); the product is held
  // to the range instead.
  std::int64_t data_bytes = 0;
  if (__builtin_mul_overflow(std::int64_t{fields.bytes_per_sample}, fields.sample_count, &data_bytes))
    data_bytes = (fields.bytes_per_sample < 0) == (fields.sample_count < 0) ? INT64_MAX : INT64_MIN;
  if (fields.byte_order == packed_code) {
    hs.format_in_header = packed_code;
    hs.data_format = -1;
  } else {
    hs.data_format = data_format_of(fields);
    if (counts_frames(fields, hs.chans, file_length - hs.data_location)) data_bytes *= hs.chans;
    if (!fields.sample_count_stated) data_bytes = whole_frames_after_header(file_length);
  }
  if (left_as_opened(fields)) data_bytes = recover_unfinished_data(file_length);
  set_samples_from_data_bytes(data_bytes);
  return 0;
}
