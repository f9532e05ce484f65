// The module's HeaderState, its initialisation, its accessors and the small
// buffer helpers every type reader shares.
#include <unistd.h>

#include "errors/alloc.h"
#include "headers/headers.h"

namespace {
HeaderState state{};
bool initialized = false;
// How many bytes at the front of header_buffer came from the file in the last
// read into it. Tests and fields beyond it must not be taken from the buffer.
int valid_bytes = 0;

int array_entry(const int* array, int index, int count) {
  if (array == nullptr || index < 0 || index >= count) return -1;
  return array[index];
}
}  // namespace

HeaderState& header_state() { return state; }

int initialize_header_state() {
  if (initialized) return 0;
  initialized = true;  // attempted once, even when an allocation fails below
  state.header_buffer = static_cast<unsigned char*>(mus_calloc(header_buffer_size, 1));
  state.aux_comment_start = static_cast<int*>(mus_calloc(aux_comment_slots, sizeof(int)));
  state.aux_comment_end = static_cast<int*>(mus_calloc(aux_comment_slots, sizeof(int)));
  state.loop_modes = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  state.loop_starts = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  state.loop_ends = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  if (state.header_buffer == nullptr || state.aux_comment_start == nullptr ||
      state.aux_comment_end == nullptr || state.loop_modes == nullptr || state.loop_starts == nullptr ||
      state.loop_ends == nullptr) {
    mus_report_error(mus_memory_allocation_failed, "header buffer allocation trouble\n  [%s[%d] %s]",
                     MUS_LOC("headers"));
    return -1;
  }
  return 0;
}

int header_buffer_valid_bytes() { return valid_bytes; }

void set_header_buffer_valid_bytes(int count) {
  valid_bytes = count < 0 ? 0 : (count > header_buffer_size ? header_buffer_size : count);
}

bool match_four_chars(int position, const char* tag) {
  if (state.header_buffer == nullptr || position < 0 || position + 4 > valid_bytes) return false;
  for (int i = 0; i < 4; ++i)
    if (state.header_buffer[position + i] != static_cast<unsigned char>(tag[i])) return false;
  return true;
}

bool match_word_either_order(int position, std::uint32_t value) {
  if (state.header_buffer == nullptr || position < 0 || position + 4 > valid_bytes) return false;
  const unsigned char* p = state.header_buffer + position;
  return get_be_uint(p) == value || get_le_uint(p) == value;
}

int seek_and_read(int descriptor, std::int64_t position, int count) {
  if (position < 0 || state.header_buffer == nullptr) return -1;
  if (count > header_buffer_size) count = header_buffer_size;
  if (count < 0) count = 0;
  if (lseek(descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
    set_header_buffer_valid_bytes(0);
    return -1;
  }
  ssize_t got = read(descriptor, state.header_buffer, static_cast<std::size_t>(count));
  set_header_buffer_valid_bytes(got < 0 ? 0 : static_cast<int>(got));
  return static_cast<int>(got);
}

int mus_header_samples() { return state.samples; }
int mus_header_data_location() { return state.data_location; }
int mus_header_chans() { return state.chans; }
int mus_header_srate() { return state.srate; }
int mus_header_type() { return state.header_type; }
int mus_header_data_format() { return state.data_format; }
int mus_header_comment_start() { return state.comment_start; }
int mus_header_comment_end() { return state.comment_end; }
int mus_header_aux_comment_start(int index) {
  return array_entry(state.aux_comment_start, index, aux_comment_slots);
}
int mus_header_aux_comment_end(int index) {
  return array_entry(state.aux_comment_end, index, aux_comment_slots);
}
int mus_header_type_specifier() { return state.type_specifier; }
int mus_header_bits_per_sample() { return state.bits_per_sample; }
int mus_header_fact_samples() { return state.fact_samples; }
int mus_header_block_align() { return state.block_align; }
int mus_header_true_file_length() { return state.true_file_length; }
int mus_header_format_in_header() { return state.format_in_header; }
int mus_header_loop_mode(int index) { return array_entry(state.loop_modes, index, loop_slots); }
int mus_header_loop_start(int index) { return array_entry(state.loop_starts, index, loop_slots); }
int mus_header_loop_end(int index) { return array_entry(state.loop_ends, index, loop_slots); }
int mus_header_base_detune() { return state.base_detune; }
int mus_header_base_note() { return state.base_note; }
int mus_header_unfinished() { return state.unfinished; }

int mark_position(int id) {
  for (int i = 0; i < state.marker_count && i < state.marker_capacity; ++i)
    if (state.marker_ids[i] == id) return state.marker_positions[i];
  return -1;
}

int mus_header_bytes_per_sample() { return mus_data_format_bytes_per_sample(state.data_format); }
