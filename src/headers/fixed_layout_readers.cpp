// The fixed-layout header types as one table: each reader is its row.
#include <optional>

#include "headers/fixed_layout.h"
#include "headers/headers.h"
#include "headers/other_readers.h"
#include "headers/reader_support.h"

namespace {

// A field of kind none and a field the file is too short for both come back empty, so the caller's
// value_or supplies one default for the two cases. Results are widened to 64 bits, which leaves
// room for scaling a 32-bit size.
std::optional<std::int64_t> field_value(FileBytes& bytes, HeaderField field) {
  switch (field.kind) {
    case FieldKind::none:
      return std::nullopt;
    case FieldKind::constant:
      return field.value;
    case FieldKind::u8:
      return bytes.u8(field.value);
    case FieldKind::u16be:
      return bytes.u16(field.value, ByteOrder::big);
    case FieldKind::u16le:
      return bytes.u16(field.value, ByteOrder::little);
    case FieldKind::s16le:
      return bytes.s16(field.value, ByteOrder::little);
    case FieldKind::s32be:
      return bytes.s32(field.value, ByteOrder::big);
    case FieldKind::s32le:
      return bytes.s32(field.value, ByteOrder::little);
  }
  return std::nullopt;
}

// clang-format off
constexpr FixedLayout smp_layout{.data_location = constant(116), .data_format = mus_lshort,
    .srate = constant(8000), .data_bytes = s32le_at(112), .data_bytes_scale = 2,
    .comment_first = 22, .comment_last = 81};
// The rule takes the rate from offset 22 when the word at 20 is 0 or 1, and the size from offset
// 10 when the one at 8 is negative.
constexpr FixedLayout sndt_layout{.data_location = constant(126), .data_format = mus_ubyte,
    .srate = u16le_at(20), .data_bytes = s32le_at(8), .rule = sndt_rule};
// Everything but the location comes from the rule, which also states the sample count, so the size
// worked out from the file length goes unused.
constexpr FixedLayout avr_layout{.data_location = constant(128), .rule = avr_rule};
constexpr FixedLayout sd1_layout{.data_location = constant(1336), .srate = s32be_at(1020),
    .rule = sd1_rule};
constexpr FixedLayout psion_layout{.data_location = constant(32), .data_format = mus_alaw,
    .srate = constant(8000)};
// A channel byte of 0 is raised to 1 by the rule, which also picks the format from the mode bits
// at 294.
constexpr FixedLayout gravis_layout{.data_location = constant(337), .chans = u8_at(84),
    .srate = u16le_at(259), .data_bytes = u16le_at(247), .comment_first = 22, .comment_last = 81,
    .rule = gravis_rule};
// A stated size of 24 or less is replaced by the rule with the file length minus 28.
constexpr FixedLayout goldwave_layout{.data_location = constant(28), .data_format = mus_lshort,
    .srate = s32le_at(18), .data_bytes = s32le_at(22), .rule = goldwave_rule};
// The location is itself read from the header, and it stays 0 when the file ends before offset 50.
constexpr FixedLayout diamondware_layout{.data_location = s32le_at(46), .chans = u8_at(34),
    .srate = u16le_at(32), .data_bytes = s32le_at(38), .rule = diamondware_rule};
constexpr FixedLayout srfs_layout{.data_location = constant(32), .data_format = mus_lshort,
    .srate = s32le_at(6)};
constexpr FixedLayout csre_adf_layout{.data_location = constant(512), .rule = csre_adf_rule};
constexpr FixedLayout sppack_layout{.data_location = constant(512), .rule = sppack_rule};
// No rate is named here because read_inrs_header stores it after the read.
constexpr FixedLayout inrs_layout{.data_location = constant(512), .data_format = mus_lshort,
    .comment_first = 6, .comment_last = 25};
constexpr FixedLayout farandole_layout{.data_location = constant(51), .srate = constant(8000),
    .rule = farandole_rule};
constexpr FixedLayout delusion_layout{.data_location = constant(55), .data_format = mus_lshort,
    .srate = constant(8000)};
// The rule derives the count from the file length, two samples for every three bytes after the
// 32-byte header: a 332-byte file gives 200.
constexpr FixedLayout tx16_layout{.data_location = constant(32), .rule = tx16_rule};
constexpr FixedLayout sy_layout{.data_location = constant(1024), .data_format = mus_bshort,
    .srate = constant(8000)};
// Only the location is stored in the file; the data size is whatever follows it up to the end of
// the file.
constexpr FixedLayout kurzweil_2000_layout{.data_location = s32be_at(4), .data_format = mus_bshort,
    .srate = constant(44100)};
constexpr FixedLayout ultratracker_layout{.data_location = constant(64), .data_format = mus_lshort,
    .srate = constant(8000)};
constexpr FixedLayout digiplayer_st3_layout{.data_location = constant(80), .srate = constant(8000),
    .rule = digiplayer_st3_rule};
constexpr FixedLayout covox_v8_layout{.data_location = constant(16), .data_format = mus_ubyte,
    .srate = constant(8000)};
// The two Paris rows use the same offsets and differ only in byte order, so the fields and the
// rule of a row must keep to the same order.
constexpr FixedLayout paris_big_endian_layout{.data_location = constant(2048), .chans = s32be_at(20),
    .srate = s32be_at(12), .rule = paris_big_endian_rule};
constexpr FixedLayout paris_little_endian_layout{.data_location = constant(2048), .chans = s32le_at(20),
    .srate = s32le_at(12), .rule = paris_little_endian_rule};
constexpr FixedLayout digitracker_spl_layout{.data_location = constant(61), .srate = constant(8000),
    .rule = digitracker_spl_rule};
constexpr FixedLayout deskmate_layout{.data_location = constant(44), .data_format = mus_ubyte,
    .srate = s16le_at(14), .data_bytes = s32le_at(32)};
constexpr FixedLayout deskmate_2500_layout{.data_location = constant(160), .data_format = mus_ubyte,
    .srate = s16le_at(88), .data_bytes = s32le_at(46)};
// Channels, rate and size cannot be given in the row: their byte order is known only once the rule
// has looked at the word at 12.
constexpr FixedLayout adc_ogi_layout{.data_location = constant(16), .rule = adc_ogi_rule};
constexpr FixedLayout quicktime_layout{.data_location = constant(12), .data_format = mus_ubyte,
    .srate = constant(11025)};
// clang-format on

}  // namespace

// Fills the shared HeaderState in a fixed order: the location first, because the default data size
// is subtracted from it, then the other row fields, and the rule last, because rules test and
// replace what the row gave. Only a rule can make the read fail.
int read_fixed_layout(int descriptor, const FixedLayout& layout) {
  HeaderState& st = header_state();
  FileBytes bytes(descriptor);
  // Holds a reference to bytes, so it must not outlive this call. The two last values are the data
  // size, set below, and samples_stated, which only a rule turns on.
  FixedLayoutRead read{bytes, record_true_file_length(descriptor), 0, false};
  st.data_location = field_value(bytes, layout.data_location).value_or(0);
  st.data_format = layout.data_format;
  st.chans = clamp_to_int32(field_value(bytes, layout.chans).value_or(1));
  st.srate = clamp_to_int32(field_value(bytes, layout.srate).value_or(0));
  // A row without a size field takes the rest of the file, while a size field the file does not
  // hold counts as 0. The scale turns words into bytes: 1000 words at offset 112 of an SMP header
  // become 2000 bytes.
  if (layout.data_bytes.kind == FieldKind::none)
    read.data_bytes = read.file_bytes - st.data_location;
  else
    read.data_bytes = field_value(bytes, layout.data_bytes).value_or(0) * layout.data_bytes_scale;
  // A comment is only recorded where the file holds it.
  if (layout.comment_last != 0 && layout.comment_last < read.file_bytes) {
    // Both ends are inclusive: 22 to 81 is a comment of 60 bytes. That is why the test above asks
    // for the last offset to be below the file length.
    st.comment_start = layout.comment_first;
    st.comment_end = layout.comment_last;
  }
  // On failure the fields set so far stay in the shared state and no sample count is worked out.
  if (layout.rule != nullptr && layout.rule(read) != 0) return -1;
  // Has to follow the rule, since rules such as goldwave_rule and adc_ogi_rule replace data_bytes.
  // A count the rule stated itself must not be overwritten here.
  if (!read.samples_stated) set_samples_from_data_bytes(read.data_bytes);
  return 0;
}

// Readers whose row has no rule return 0 even for a truncated file: a DeskMate header cut off
// before offset 14 gives rate 0 and data size 0, not an error.
int read_smp_header(int descriptor) { return read_fixed_layout(descriptor, smp_layout); }
int read_sndt_header(int descriptor) { return read_fixed_layout(descriptor, sndt_layout); }
int read_avr_header(int descriptor) { return read_fixed_layout(descriptor, avr_layout); }
int read_sd1_header(int descriptor) { return read_fixed_layout(descriptor, sd1_layout); }
int read_psion_header(int descriptor) { return read_fixed_layout(descriptor, psion_layout); }
int read_gravis_header(int descriptor) { return read_fixed_layout(descriptor, gravis_layout); }
int read_goldwave_header(int descriptor) { return read_fixed_layout(descriptor, goldwave_layout); }
int read_diamondware_header(int descriptor) { return read_fixed_layout(descriptor, diamondware_layout); }
int read_srfs_header(int descriptor) { return read_fixed_layout(descriptor, srfs_layout); }
int read_csre_adf_header(int descriptor) { return read_fixed_layout(descriptor, csre_adf_layout); }
int read_sppack_header(int descriptor) { return read_fixed_layout(descriptor, sppack_layout); }
int read_farandole_header(int descriptor) { return read_fixed_layout(descriptor, farandole_layout); }
int read_delusion_header(int descriptor) { return read_fixed_layout(descriptor, delusion_layout); }
int read_tx16_header(int descriptor) { return read_fixed_layout(descriptor, tx16_layout); }
int read_sy_header(int descriptor) { return read_fixed_layout(descriptor, sy_layout); }
int read_kurzweil_2000_header(int descriptor) { return read_fixed_layout(descriptor, kurzweil_2000_layout); }
int read_ultratracker_header(int descriptor) { return read_fixed_layout(descriptor, ultratracker_layout); }
int read_digiplayer_st3_header(int descriptor) {
  return read_fixed_layout(descriptor, digiplayer_st3_layout);
}
int read_covox_v8_header(int descriptor) { return read_fixed_layout(descriptor, covox_v8_layout); }
int read_digitracker_spl_header(int descriptor) {
  return read_fixed_layout(descriptor, digitracker_spl_layout);
}
int read_deskmate_header(int descriptor) { return read_fixed_layout(descriptor, deskmate_layout); }
int read_deskmate_2500_header(int descriptor) { return read_fixed_layout(descriptor, deskmate_2500_layout); }
int read_adc_ogi_header(int descriptor) { return read_fixed_layout(descriptor, adc_ogi_layout); }
int read_quicktime_header(int descriptor) { return read_fixed_layout(descriptor, quicktime_layout); }

// The caller decides the byte order; nothing here checks it against the file.
int read_paris_header(int descriptor, bool little_endian) {
  return read_fixed_layout(descriptor, little_endian ? paris_little_endian_layout : paris_big_endian_layout);
}

// The rate is the one paired with the magic word the dispatcher matched.
int read_inrs_header(int descriptor, int srate) {
  // The read must come first: the row names no rate, so read_fixed_layout sets srate to 0 and
  // would wipe out a value stored earlier.
  int result = read_fixed_layout(descriptor, inrs_layout);
  header_state().srate = srate;
  return result;
}
