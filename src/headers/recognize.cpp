// Recognition of header types: the two entry points and the dispatcher. The
// magic tests are data, tried in order; the first that holds picks the header
// type and the reader. Tests 1 to 20 look at the first 32 bytes; only when
// none of them holds are the first 256 bytes read for the rest.

#include <cerrno>
#include <cstring>
#include <string_view>

#include "headers/headers.h"
#include "headers/other_readers.h"
#include "headers/reader_support.h"
#include "io/os_calls.h"
#include "platform/files.h"

namespace {

using namespace std::literals;

constexpr int first_read_bytes = 32;

// What one condition of a test compares: bytes at an offset, or a number.
enum class Look { nothing, bytes, be16, be32, le32, word_either_order, inrs_word };

struct Condition {
  Look look = Look::nothing;
  int offset = 0;
  std::string_view bytes{};
  std::uint32_t value = 0;
};

constexpr Condition bytes_at(int offset, std::string_view bytes) { return {Look::bytes, offset, bytes, 0}; }
constexpr Condition be16_at(int offset, std::uint32_t value) { return {Look::be16, offset, {}, value}; }
constexpr Condition be32_at(int offset, std::uint32_t value) { return {Look::be32, offset, {}, value}; }
constexpr Condition le32_at(int offset, std::uint32_t value) { return {Look::le32, offset, {}, value}; }
constexpr Condition either_order_at(int offset, std::uint32_t value) {
  return {Look::word_either_order, offset, {}, value};
}
constexpr Condition inrs_word_at_0() { return {Look::inrs_word, 0, {}, 0}; }

// INRS files carry no magic: their first word is the sampling rate as a float
// in a private encoding, so the seven known words are the magic.
struct InrsWord {
  std::uint32_t word;
  int srate;
};
constexpr InrsWord inrs_words[] = {
    {0xCB460020, 6500},  {0xD0465555, 6667},  {0xFA460000, 8000},  {0x1C470040, 10000},
    {0x3B470080, 12000}, {0x7A470000, 16000}, {0x9C470040, 20000},
};

int inrs_rate_of_first_word() {
  for (const InrsWord& entry : inrs_words)
    if (match_word_either_order(0, entry.word)) return entry.srate;
  return -1;
}

bool holds(const Condition& condition) {
  const unsigned char* buffer = header_state().header_buffer;
  int at = condition.offset;
  switch (condition.look) {
    case Look::nothing:
      return true;
    case Look::bytes:
      return header_bytes_valid(at, static_cast<int>(condition.bytes.size())) &&
             std::memcmp(buffer + at, condition.bytes.data(), condition.bytes.size()) == 0;
    case Look::be16:
      return header_bytes_valid(at, 2) && get_be_ushort(buffer + at) == condition.value;
    case Look::be32:
      return header_bytes_valid(at, 4) && get_be_uint(buffer + at) == condition.value;
    case Look::le32:
      return header_bytes_valid(at, 4) && get_le_uint(buffer + at) == condition.value;
    case Look::word_either_order:
      return match_word_either_order(at, condition.value);
    case Look::inrs_word:
      return inrs_rate_of_first_word() > 0;
  }
  return false;
}

// The file being recognised, as the actions see it.
struct Probe {
  int descriptor;
  int first_read_bytes;  // what the first read returned
  const char* name;      // may be null
};

const char* name_of(const Probe& probe) { return probe.name != nullptr ? probe.name : ""; }
const char* name_separator(const Probe& probe) { return probe.name != nullptr ? ": " : ""; }

using Action = int (*)(const Probe&);

struct MagicTest {
  Condition first;
  Condition second{};
  Condition third{};
  int header_type;  // -1: the action decides
  Action action;
};

bool test_holds(const MagicTest& test) {
  return holds(test.first) && holds(test.second) && holds(test.third);
}

int report_truncated(const Probe& probe, const char* kind) {
  mus_report_error(mus_header_read_failed, "%s%s%s header truncated? read only %d bytes\n  [%s[%d] %s]",
                   name_of(probe), name_separator(probe), kind, probe.first_read_bytes, MUS_LOC("headers"));
  return -1;
}

// A file without a recognised header: fixed defaults, all of the file is data.
int read_raw_header(int descriptor) {
  HeaderState& hs = header_state();
  hs.srate = 44100;
  hs.chans = 2;
  hs.data_format = mus_bshort;
  hs.data_location = 0;
  set_samples_from_data_bytes(record_true_file_length(descriptor));
  return 0;
}

// MIDI sample dump: a SysEx message whose fields are 7-bit groups. Only the
// bytes the read returned are used; the data itself is not readable.
int read_midi_sample_dump_in_place(const Probe& probe) {
  HeaderState& hs = header_state();
  const unsigned char* b = hs.header_buffer;
  hs.chans = 1;
  hs.srate = 0;
  if (header_bytes_valid(7, 3)) {
    int period_ns = b[7] + 128 * b[8] + 16384 * b[9];
    hs.srate = period_ns == 0 ? 0 : truncate_to_int32(1.0e9 / period_ns);
  }
  if (header_bytes_valid(10, 3)) hs.samples = b[10] + 128 * b[11] + 16384 * b[12];
  record_true_file_length(probe.descriptor);
  return 0;
}

template <int (*Reader)(int)>
int run(const Probe& probe) {
  return Reader(probe.descriptor);
}

template <int FormOffset>
int run_aiff(const Probe& probe) {
  return read_aiff_header(probe.descriptor, FormOffset);
}

template <bool LittleEndian>
int run_paris(const Probe& probe) {
  return read_paris_header(probe.descriptor, LittleEndian);
}

int run_inrs(const Probe& probe) { return read_inrs_header(probe.descriptor, inrs_rate_of_first_word()); }

int unsupported(const Probe&) { return -1; }

int run_next(const Probe& probe) {
  if (probe.first_read_bytes < 24) return report_truncated(probe, "NeXT");
  return read_next_header(probe.descriptor);
}

int run_ircam(const Probe& probe) {
  if (probe.first_read_bytes < 24) return report_truncated(probe, "IRCAM");
  return read_ircam_header(probe.descriptor);
}

// Kinds of FORM container, by form type (bytes 8..11) or, for CSL, bytes 4..7.
constexpr MagicTest form_kinds[] = {
    {bytes_at(8, "AIFF"), {}, {}, mus_aiff, run_aiff<0>},
    {bytes_at(8, "AIFC"), {}, {}, mus_aifc, run_aiff<0>},
    {bytes_at(8, "8SVX"), {}, {}, mus_svx8, run<read_svx8_header>},
    {bytes_at(8, "MAUD"), {}, {}, mus_maud, run<read_maud_header>},
    {bytes_at(4, "DS16"), {}, {}, mus_csl, run<read_csl_header>},
};

constexpr MagicTest riff_kinds[] = {
    {bytes_at(8, "WAVE"), {}, {}, mus_riff, run<read_riff_header>},
    {bytes_at(8, "sfbk"), {}, {}, mus_soundfont, run<read_soundfont_header>},
    {bytes_at(8, "AVI "), {}, {}, mus_avi, run<read_avi_header>},
};

template <std::size_t Count>
const MagicTest* first_holding(const MagicTest (&tests)[Count]) {
  for (const MagicTest& test : tests)
    if (test_holds(test)) return &test;
  return nullptr;
}

int run_test(const MagicTest& test, const Probe& probe) {
  if (test.header_type >= 0) header_state().header_type = test.header_type;
  return test.action(probe);
}

int run_form(const Probe& probe) {
  if (probe.first_read_bytes < 12) return report_truncated(probe, "AIFF");
  if (const MagicTest* kind = first_holding(form_kinds)) return run_test(*kind, probe);
  mus_report_message("%s%sunrecognized \"FORM\" (i.e. AIFF) header\n  [%s[%d] %s]", name_of(probe),
                     name_separator(probe), MUS_LOC("headers"));
  return -1;
}

int run_riff(const Probe& probe) {
  if (probe.first_read_bytes < 12) return report_truncated(probe, "RIFF");
  if (const MagicTest* kind = first_holding(riff_kinds)) return run_test(*kind, probe);
  mus_report_message("%s%sunrecognized \"RIFF\" (i.e. 'wave') header\n  [%s[%d] %s]", name_of(probe),
                     name_separator(probe), MUS_LOC("headers"));
  return -1;
}

// Tests 1 to 20, on the first 32 bytes.
constexpr MagicTest first_read_tests[] = {
    {bytes_at(0, ".snd"), {}, {}, mus_next, run_next},
    {bytes_at(0, ".sd\0"sv), {}, {}, mus_next, run_next},
    {bytes_at(0, "FORM"), {}, {}, -1, run_form},
    {bytes_at(0, "RIFF"), {}, {}, -1, run_riff},
    {bytes_at(0, "RIFX"), {}, {}, -1, run_riff},
    {either_order_at(0, 0x0001A364), {}, {}, mus_ircam, run_ircam},
    {either_order_at(0, 0x0002A364), {}, {}, mus_ircam, run_ircam},
    {either_order_at(0, 0x0003A364), {}, {}, mus_ircam, run_ircam},
    {either_order_at(0, 0x0004A364), {}, {}, mus_ircam, run_ircam},
    {bytes_at(0, "NIST"), {}, {}, mus_nist, run<read_nist_header>},
    {bytes_at(0, "SOUN"), bytes_at(4, "D SA"), bytes_at(8, "MPLE"), mus_smp, run<read_smp_header>},
    {bytes_at(0, "SOUN"), {}, {}, mus_sndt, run<read_sndt_header>},
    {bytes_at(0, "Crea"), bytes_at(4, "tive"), {}, mus_voc, run<read_voc_header>},
    {bytes_at(0, "2BIT"), {}, {}, mus_avr, run<read_avr_header>},
    {be16_at(0, 0x0538), {}, {}, mus_sound_designer_1, run<read_sd1_header>},
    {bytes_at(0, "ALaw"), bytes_at(4, "Soun"), {}, mus_psion, run<read_psion_header>},
    {bytes_at(0, "GF1P"), bytes_at(4, "ATCH"), {}, mus_gravis_ultrasound_patch, run<read_gravis_header>},
    {bytes_at(0, "$SIG"), bytes_at(4, "NAL_"), {}, mus_comdisco_spw_signal, run<read_comdisco_header>},
    {bytes_at(0, "GOLD"), bytes_at(4, " SAM"), {}, mus_goldwave_sample, run<read_goldwave_header>},
    {bytes_at(0, "Diam"), bytes_at(4, "ondW"), {}, mus_diamondware, run<read_diamondware_header>},
    {bytes_at(0, "SRFS"), {}, {}, mus_srfs, run<read_srfs_header>},
    {bytes_at(0, "CSRE"), {}, {}, mus_csre_adf, run<read_csre_adf_header>},
    {bytes_at(0, "file"), bytes_at(4, "=sam"), {}, mus_snack_smp, run<read_snack_smp_header>},
    {bytes_at(0, "\xF0\x7E"), bytes_at(3, "\x01"), {}, mus_midi_sample_dump, read_midi_sample_dump_in_place},
    {either_order_at(16, 0x00006A1A), {}, {}, mus_esps, run<read_esps_header>},
};

// Tests 21 to 50, on the first 256 bytes.
constexpr MagicTest second_read_tests[] = {
    {bytes_at(252, "\x40\xC3"), {}, {}, mus_sppack, run<read_sppack_header>},
    {bytes_at(65, "FSSD"), bytes_at(128, "HCOM"), {}, mus_hcom, unsupported},
    {inrs_word_at_0(), {}, {}, mus_inrs, run_inrs},
    {be32_at(0, 0xAAAAAAAA), {}, {}, mus_mus10, unsupported},
    {bytes_at(0, "%//\n"), {}, {}, mus_ieee_text, unsupported},
    {bytes_at(0, "%---"), {}, {}, mus_ieee_text, unsupported},
    {bytes_at(0, "DVSM"), {}, {}, mus_dvsm, unsupported},
    {bytes_at(0, "PVF1"), {}, {}, mus_portable_voice_format, run<read_pvf_header>},
    {bytes_at(0, "PVF2"), {}, {}, mus_portable_voice_format, run<read_pvf_header>},
    {bytes_at(0, ".ra\xFD"), {}, {}, mus_realaudio, unsupported},
    {bytes_at(0, "MThd"), {}, {}, mus_midi, unsupported},
    {bytes_at(0, "Esig"), bytes_at(4, "nal\n"), {}, mus_esignal, unsupported},
    {bytes_at(0, "SND "), {}, {}, mus_sbstudioii, run<read_sbstudioii_header>},
    {bytes_at(0, "FSM\xFE"), {}, {}, mus_farandole, run<read_farandole_header>},
    {bytes_at(0, "SDX:"), {}, {}, mus_sample_dump, run<read_sample_dump_header>},
    {bytes_at(0, "DDSF"), {}, {}, mus_delusion, run<read_delusion_header>},
    {bytes_at(0, "LM89"), {}, {}, mus_tx_16, run<read_tx16_header>},
    {bytes_at(0, "SY85"), {}, {}, mus_sy_85, run<read_sy_header>},
    {bytes_at(0, "SY80"), {}, {}, mus_sy_99, run<read_sy_header>},
    {bytes_at(0, "PRAM"), {}, {}, mus_kurzweil_2000, run<read_kurzweil_2000_header>},
    {bytes_at(35, "UWFD"), {}, {}, mus_ultratracker, run<read_ultratracker_header>},
    {bytes_at(76, "SCRS"), {}, {}, mus_digiplayer_st3, run<read_digiplayer_st3_header>},
    {bytes_at(0, "\xFF\x55\xFF\xAA"), {}, {}, mus_covox_v8, run<read_covox_v8_header>},
    {bytes_at(0, " paf"), {}, {}, mus_ensoniq_paris, run_paris<false>},
    {bytes_at(0, "fap "), {}, {}, mus_ensoniq_paris, run_paris<true>},
    {bytes_at(0, "DSPL"), {}, {}, mus_digitracker_spl, run<read_digitracker_spl_header>},
    {be16_at(0, 0x1A00), {}, {}, mus_deskmate, run<read_deskmate_header>},
    {be16_at(44, 0x1A80), {}, {}, mus_deskmate_2500, run<read_deskmate_2500_header>},
    {le32_at(0, 0x01000800), {}, {}, mus_adc_ogi, run<read_adc_ogi_header>},
    {bytes_at(0, "\xFF\xFF\xFF\xFF"), bytes_at(12, "FORM"), {}, mus_omf, run_aiff<12>},
    {bytes_at(0, "\0\0\0\0mdat"sv), {}, {}, mus_quicktime, run<read_quicktime_header>},
    {bytes_at(0, "\xD1\x29\xE2\xD6\xDA\x35\xD1\x11\x90\x34\x00\xA0\xC9\x03\x49\xBE"sv),
     {},
     {},
     mus_asf,
     run<read_asf_header>},
};

// Every fact of the last read is forgotten, so that nothing of one file
// (an AIFF file's text chunk, say) is taken for a fact of the next, whose
// reader sets only the fields its format defines. The buffers the state owns
// are kept, emptied.
void reset_before_recognition() {
  HeaderState& hs = header_state();
  HeaderState kept = hs;
  hs = HeaderState{};
  hs.header_buffer = kept.header_buffer;
  hs.aux_comment_start = kept.aux_comment_start;
  hs.aux_comment_end = kept.aux_comment_end;
  hs.loop_modes = kept.loop_modes;
  hs.loop_starts = kept.loop_starts;
  hs.loop_ends = kept.loop_ends;
  hs.marker_ids = kept.marker_ids;
  hs.marker_positions = kept.marker_positions;
  hs.marker_capacity = kept.marker_capacity;
  for (int i = 0; i < aux_comment_slots; ++i) hs.aux_comment_start[i] = hs.aux_comment_end[i] = 0;
  for (int i = 0; i < loop_slots; ++i) hs.loop_modes[i] = hs.loop_starts[i] = hs.loop_ends[i] = 0;
  hs.header_type = -1;
  hs.data_format = -1;
}

}  // namespace

int recognize_header(int descriptor, const char* name) {
  if (initialize_header_state() != 0) return -1;  // reported there
  HeaderState& hs = header_state();
  reset_before_recognition();
  clear_header_read_log();
  Probe probe{descriptor, 0, name};

  std::int64_t got = -1;
  if (header_start_held()) {
    got = read_header_bytes_at(descriptor, 0, first_read_bytes);
  } else {
    // The file is read from its start.
    got = platform::read_file(descriptor, hs.header_buffer, first_read_bytes);
    log_header_bytes_read(0, hs.header_buffer, got);
  }
  set_header_buffer_valid_bytes(got < 0 ? 0 : static_cast<int>(got));
  if (got < 0) {
    mus_report_error(mus_header_read_failed, "%s%sread header failed: %s!\n  [%s[%d] %s]", name_of(probe),
                     name_separator(probe), platform::error_text(errno), MUS_LOC("headers"));
    return -1;
  }
  if (got == 0) {
    mus_report_error(mus_header_read_failed, "%s%sattempt to read header of an empty file!\n  [%s[%d] %s]",
                     name_of(probe), name_separator(probe), MUS_LOC("headers"));
    return -1;
  }
  probe.first_read_bytes = static_cast<int>(got);
  if (got >= 4) {
    if (const MagicTest* test = first_holding(first_read_tests)) return run_test(*test, probe);
    read_header_bytes_at(descriptor, 0, header_buffer_size);
    if (const MagicTest* test = first_holding(second_read_tests)) return run_test(*test, probe);
  }
  hs.header_type = mus_raw;
  return read_raw_header(descriptor);
}

int read_header_from_descriptor(int descriptor) { return recognize_header(descriptor, nullptr); }

int read_header_from_descriptor_of_length(int descriptor, std::int64_t length) {
  set_known_file_length(length < 0 ? -1 : length);
  int result = recognize_header(descriptor, nullptr);
  set_known_file_length(-1);
  return result;
}

int read_header_from_start(int descriptor, std::int64_t length, const unsigned char* start,
                           std::int64_t count, bool whole_file) {
  hold_header_start(start, count, whole_file);
  int result = read_header_from_descriptor_of_length(descriptor, length);
  hold_header_start(nullptr, 0, false);
  return result;
}

int read_header_from_path(const char* path) {
  if (path == nullptr) path = "";
  int descriptor = platform::open_file(path, platform::OpenMode::read_only, 0);
  if (descriptor < 0) {
    mus_report_error(mus_cant_open_file, "can't read header of %s: %s\n  [%s[%d] %s]", path,
                     platform::error_text(errno), MUS_LOC("headers"));
    return -1;
  }
  platform::FileStatus status;
  if (platform::file_status(descriptor, &status) == 0 && !status.regular) {
    platform::close_file(descriptor);
    mus_report_error(mus_cant_open_file, "can't read header of %s: not a regular file\n  [%s[%d] %s]", path,
                     MUS_LOC("headers"));
    return -1;
  }
  int result = recognize_header(descriptor, path);
  if (mus_os_close(descriptor) != 0) {
    mus_report_error(mus_cant_close_file, "can't close %s: %s\n  [%s[%d] %s]", path,
                     platform::error_text(errno), MUS_LOC("headers"));
    return -1;
  }
  return result;
}
