// Each thread's HeaderState, its initialisation and release, its accessors
// and the small buffer helpers every type reader shares.
#include "errors/alloc.h"
#include "errors/lock.h"
#include "headers/headers.h"
#include "platform/files.h"

#ifndef _WIN32
#include <pthread.h>
#endif

namespace {

// One per thread: the state of the header that thread read last, and how
// many bytes at the front of header_buffer came from the file in its last
// read into it (tests and fields beyond them must not be taken from the
// buffer). Plain data, zero until the thread first initialises it; the
// storage it owns is kept on a list so that a thread's end and the module's
// release can both give it back.
struct ThreadHeaderState {
  HeaderState state;
  int valid_bytes;
  bool listed;
  ThreadHeaderState* previous;
  ThreadHeaderState* next;
};
thread_local ThreadHeaderState local{};

MusLock list_lock;
ThreadHeaderState* listed_states = nullptr;

void free_storage(HeaderState& hs) {
  mus_free(hs.header_buffer);
  mus_free(hs.aux_comment_start);
  mus_free(hs.aux_comment_end);
  mus_free(hs.loop_modes);
  mus_free(hs.loop_starts);
  mus_free(hs.loop_ends);
  mus_free(hs.marker_ids);
  mus_free(hs.marker_positions);
  hs = HeaderState{};
}

// Called with list_lock held.
void unlist_and_free(ThreadHeaderState* entry) {
  if (!entry->listed) return;
  if (entry->previous != nullptr) entry->previous->next = entry->next;
  if (entry->next != nullptr) entry->next->previous = entry->previous;
  if (listed_states == entry) listed_states = entry->next;
  entry->previous = entry->next = nullptr;
  entry->listed = false;
  free_storage(entry->state);
  entry->valid_bytes = 0;
}

#ifndef _WIN32
// A thread that ends gives its storage back through this key's destructor.
// The key is made with the first listed state and deleted by the release, so
// that no destructor of an unloaded module is ever called.
pthread_key_t exit_key;
bool exit_key_made = false;

void on_thread_exit(void* entry) {
  MusLockHold hold(list_lock);
  unlist_and_free(static_cast<ThreadHeaderState*>(entry));
}
#endif

// Called with list_lock held.
void list(ThreadHeaderState* entry) {
  entry->previous = nullptr;
  entry->next = listed_states;
  if (listed_states != nullptr) listed_states->previous = entry;
  listed_states = entry;
  entry->listed = true;
#ifndef _WIN32
  if (!exit_key_made) exit_key_made = pthread_key_create(&exit_key, on_thread_exit) == 0;
  if (exit_key_made) pthread_setspecific(exit_key, entry);
#endif
}

template <typename Value>
Value array_entry(const Value* array, int index, int count) {
  if (array == nullptr || index < 0 || index >= count) return -1;
  return array[index];
}
}  // namespace

HeaderState& header_state() { return local.state; }

// Per thread: done once when it succeeds. A failed allocation leaves the
// thread's state empty (every header read then fails cleanly) and is tried
// again by the thread's next call.
int initialize_header_state() {
  if (local.listed) return 0;
  HeaderState& state = local.state;
  state.header_buffer = static_cast<unsigned char*>(mus_calloc(header_buffer_size, 1));
  state.aux_comment_start = static_cast<std::int64_t*>(mus_calloc(aux_comment_slots, sizeof(std::int64_t)));
  state.aux_comment_end = static_cast<std::int64_t*>(mus_calloc(aux_comment_slots, sizeof(std::int64_t)));
  state.loop_modes = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  state.loop_starts = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  state.loop_ends = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  if (state.header_buffer == nullptr || state.aux_comment_start == nullptr ||
      state.aux_comment_end == nullptr || state.loop_modes == nullptr || state.loop_starts == nullptr ||
      state.loop_ends == nullptr) {
    free_storage(state);
    mus_report_error(mus_memory_allocation_failed, "header buffer allocation trouble\n  [%s[%d] %s]",
                     MUS_LOC("headers"));
    return -1;
  }
  MusLockHold hold(list_lock);
  list(&local);
  return 0;
}

void release_thread_header_state() {
  MusLockHold hold(list_lock);
  unlist_and_free(&local);
}

void release_header_states() {
  MusLockHold hold(list_lock);
  while (listed_states != nullptr) unlist_and_free(listed_states);
#ifndef _WIN32
  if (exit_key_made) pthread_key_delete(exit_key);
  exit_key_made = false;
#endif
}

int header_buffer_valid_bytes() { return local.valid_bytes; }

void set_header_buffer_valid_bytes(int count) {
  local.valid_bytes = count < 0 ? 0 : (count > header_buffer_size ? header_buffer_size : count);
}

bool match_four_chars(int position, const char* tag) {
  if (local.state.header_buffer == nullptr || position < 0 || position + 4 > local.valid_bytes) return false;
  for (int i = 0; i < 4; ++i)
    if (local.state.header_buffer[position + i] != static_cast<unsigned char>(tag[i])) return false;
  return true;
}

bool match_word_either_order(int position, std::uint32_t value) {
  if (local.state.header_buffer == nullptr || position < 0 || position + 4 > local.valid_bytes) return false;
  const unsigned char* p = local.state.header_buffer + position;
  return get_be_uint(p) == value || get_le_uint(p) == value;
}

int seek_and_read(int descriptor, std::int64_t position, int count) {
  if (position < 0 || local.state.header_buffer == nullptr) return -1;
  if (count > header_buffer_size) count = header_buffer_size;
  if (count < 0) count = 0;
  if (platform::seek_file(descriptor, position, SEEK_SET) < 0) {
    set_header_buffer_valid_bytes(0);
    return -1;
  }
  std::int64_t got =
      platform::read_file(descriptor, local.state.header_buffer, static_cast<std::size_t>(count));
  set_header_buffer_valid_bytes(got < 0 ? 0 : static_cast<int>(got));
  return static_cast<int>(got);
}

std::int64_t mus_header_samples() { return local.state.samples; }
std::int64_t mus_header_data_location() { return local.state.data_location; }
int mus_header_chans() { return local.state.chans; }
int mus_header_srate() { return local.state.srate; }
int mus_header_type() { return local.state.header_type; }
int mus_header_data_format() { return local.state.data_format; }
std::int64_t mus_header_comment_start() { return local.state.comment_start; }
std::int64_t mus_header_comment_end() { return local.state.comment_end; }
std::int64_t mus_header_aux_comment_start(int index) {
  return array_entry(local.state.aux_comment_start, index, aux_comment_slots);
}
std::int64_t mus_header_aux_comment_end(int index) {
  return array_entry(local.state.aux_comment_end, index, aux_comment_slots);
}
int mus_header_type_specifier() { return local.state.type_specifier; }
int mus_header_bits_per_sample() { return local.state.bits_per_sample; }
int mus_header_fact_samples() { return local.state.fact_samples; }
int mus_header_block_align() { return local.state.block_align; }
std::int64_t mus_header_true_file_length() { return local.state.true_file_length; }
int mus_header_format_in_header() { return local.state.format_in_header; }
int mus_header_loop_mode(int index) { return array_entry(local.state.loop_modes, index, loop_slots); }
int mus_header_loop_start(int index) { return array_entry(local.state.loop_starts, index, loop_slots); }
int mus_header_loop_end(int index) { return array_entry(local.state.loop_ends, index, loop_slots); }
int mus_header_base_detune() { return local.state.base_detune; }
int mus_header_base_note() { return local.state.base_note; }
int mus_header_unfinished() { return local.state.unfinished; }

int mark_position(int id) {
  for (int i = 0; i < local.state.marker_count && i < local.state.marker_capacity; ++i)
    if (local.state.marker_ids[i] == id) return local.state.marker_positions[i];
  return -1;
}

int mus_header_bytes_per_sample() { return mus_data_format_bytes_per_sample(local.state.data_format); }
