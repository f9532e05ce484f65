// Each thread's HeaderState, its initialisation and release, its accessors
// and the small buffer helpers every type reader shares.
#include <cstring>
#include <new>

#include "errors/alloc.h"
#include "errors/lock.h"
#include "headers/headers.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace {

// The bytes one header read took from the file, where they lie in it: the
// first pieces only, as many as there is room for (pieces beyond are not
// kept, and so not checked).
struct HeaderReadLog {
  static constexpr int most_pieces = 64;
  static constexpr int most_bytes = 4096;
  struct Piece {
    std::int64_t offset;
    int length;
    int start;  // in bytes
  };
  Piece pieces[most_pieces];
  unsigned char bytes[most_bytes];
  int piece_count;
  int byte_count;
};

// One per thread that has initialised its state: the state of the header
// that thread read last, and how many bytes at the front of header_buffer
// came from the file in its last read into it (tests and fields beyond them
// must not be taken from the buffer). Found through the platform's thread
// slot, and kept on the heap and on a list, so that the thread's end (which
// may come after the thread's own variables are gone) and the module's
// release can both give it back.
struct ThreadHeaderState {
  HeaderState state;
  int valid_bytes;
  HeaderReadLog read_log;
  ThreadHeaderState* previous;
  ThreadHeaderState* next;
};

// What a thread without a state of its own sees: zero, so that every header
// read fails cleanly.
thread_local ThreadHeaderState unlisted{};

MusLock list_lock;
ThreadHeaderState* listed_states = nullptr;

ThreadHeaderState& current() {
  auto* own = static_cast<ThreadHeaderState*>(platform::thread_slot_value());
  return own != nullptr ? *own : unlisted;
}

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
void list(ThreadHeaderState* entry) {
  entry->previous = nullptr;
  entry->next = listed_states;
  if (listed_states != nullptr) listed_states->previous = entry;
  listed_states = entry;
}

// Called with list_lock held.
void unlist_and_free(ThreadHeaderState* entry) {
  if (entry->previous != nullptr) entry->previous->next = entry->next;
  if (entry->next != nullptr) entry->next->previous = entry->previous;
  if (listed_states == entry) listed_states = entry->next;
  free_storage(entry->state);
  mus_free(entry);
}

// The thread-end call. An entry the module's release has given back already
// is no longer listed, and is left alone.
void give_back(void* value) {
  MusLockHold hold(list_lock);
  for (ThreadHeaderState* entry = listed_states; entry != nullptr; entry = entry->next) {
    if (entry == value) {
      unlist_and_free(entry);
      return;
    }
  }
}

bool allocate_storage(HeaderState& state) {
  state.header_buffer = static_cast<unsigned char*>(mus_calloc(header_buffer_size, 1));
  state.aux_comment_start = static_cast<std::int64_t*>(mus_calloc(aux_comment_slots, sizeof(std::int64_t)));
  state.aux_comment_end = static_cast<std::int64_t*>(mus_calloc(aux_comment_slots, sizeof(std::int64_t)));
  state.loop_modes = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  state.loop_starts = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  state.loop_ends = static_cast<int*>(mus_calloc(loop_slots, sizeof(int)));
  return state.header_buffer != nullptr && state.aux_comment_start != nullptr &&
         state.aux_comment_end != nullptr && state.loop_modes != nullptr && state.loop_starts != nullptr &&
         state.loop_ends != nullptr;
}

// The file's first bytes as the caller of this thread's header read already
// holds them (read_header_from_start): the header's reads that fall within
// them are served from memory.
struct HeldStart {
  const unsigned char* bytes = nullptr;
  std::int64_t count = 0;
  bool whole_file = false;  // the file ended with them
};
thread_local HeldStart held_start;

// Copies the `count` bytes at `position` out of the held start when it holds
// them (or, when it is the whole file, as many of them as the file has):
// the bytes copied, or -1 when the file itself must be read.
std::int64_t copy_from_held_start(std::int64_t position, std::size_t count, unsigned char* into) {
  const HeldStart& start = held_start;
  if (start.bytes == nullptr) return -1;
  if (position >= start.count) return start.whole_file ? 0 : -1;
  auto available = static_cast<std::size_t>(start.count - position);
  if (count > available) {
    if (!start.whole_file) return -1;
    count = available;
  }
  std::memcpy(into, start.bytes + position, count);
  return static_cast<std::int64_t>(count);
}

template <typename Value>
Value array_entry(const Value* array, int index, int count) {
  if (array == nullptr || index < 0 || index >= count) return -1;
  return array[index];
}
}  // namespace

HeaderState& header_state() { return current().state; }

// Per thread: done once when it succeeds. A failed allocation leaves the
// thread without a state (every header read then fails cleanly) and is tried
// again by the thread's next call.
int initialize_header_state() {
  if (platform::thread_slot_value() != nullptr) return 0;
  void* memory = mus_calloc(1, sizeof(ThreadHeaderState));
  ThreadHeaderState* entry = memory != nullptr ? new (memory) ThreadHeaderState{} : nullptr;
  bool ready = entry != nullptr && allocate_storage(entry->state);
  if (ready) {
    MusLockHold hold(list_lock);
    ready = platform::make_thread_slot(give_back) == 0 && platform::set_thread_slot_value(entry) == 0;
    if (ready) list(entry);
  }
  if (!ready) {
    if (entry != nullptr) free_storage(entry->state);
    mus_free(memory);
    mus_report_error(mus_memory_allocation_failed, "header buffer allocation trouble\n  [%s[%d] %s]",
                     MUS_LOC("headers"));
    return -1;
  }
  unlisted = ThreadHeaderState{};
  return 0;
}

void release_thread_header_state() {
  void* own = platform::thread_slot_value();
  if (own == nullptr) return;
  platform::set_thread_slot_value(nullptr);
  give_back(own);
}

void release_header_states() {
  // Outside the lock: removing the slot may run the thread-end call.
  platform::remove_thread_slot();
  MusLockHold hold(list_lock);
  while (listed_states != nullptr) unlist_and_free(listed_states);
}

int header_states_held() {
  MusLockHold hold(list_lock);
  int count = 0;
  for (const ThreadHeaderState* entry = listed_states; entry != nullptr; entry = entry->next) ++count;
  return count;
}

void clear_header_read_log() {
  HeaderReadLog& log = current().read_log;
  log.piece_count = 0;
  log.byte_count = 0;
}

void log_header_bytes_read(std::int64_t offset, const unsigned char* bytes, std::int64_t count) {
  HeaderReadLog& log = current().read_log;
  if (count <= 0 || offset < 0 || log.piece_count == HeaderReadLog::most_pieces ||
      count > HeaderReadLog::most_bytes - log.byte_count)
    return;
  log.pieces[log.piece_count++] = {offset, static_cast<int>(count), log.byte_count};
  std::memcpy(log.bytes + log.byte_count, bytes, static_cast<std::size_t>(count));
  log.byte_count += static_cast<int>(count);
}

bool header_read_agrees(std::int64_t offset, const unsigned char* bytes, std::size_t count) {
  const HeaderReadLog& log = current().read_log;
  std::int64_t end = offset + static_cast<std::int64_t>(count);
  for (int i = 0; i < log.piece_count; ++i) {
    const HeaderReadLog::Piece& piece = log.pieces[i];
    std::int64_t from = piece.offset > offset ? piece.offset : offset;
    std::int64_t to = piece.offset + piece.length < end ? piece.offset + piece.length : end;
    if (from < to && std::memcmp(log.bytes + piece.start + (from - piece.offset), bytes + (from - offset),
                                 static_cast<std::size_t>(to - from)) != 0)
      return false;
  }
  return true;
}

int header_buffer_valid_bytes() { return current().valid_bytes; }

void set_header_buffer_valid_bytes(int count) {
  current().valid_bytes = count < 0 ? 0 : (count > header_buffer_size ? header_buffer_size : count);
}

bool match_four_chars(int position, const char* tag) {
  const ThreadHeaderState& own = current();
  if (own.state.header_buffer == nullptr || position < 0 || position + 4 > own.valid_bytes) return false;
  for (int i = 0; i < 4; ++i)
    if (own.state.header_buffer[position + i] != static_cast<unsigned char>(tag[i])) return false;
  return true;
}

bool match_word_either_order(int position, std::uint32_t value) {
  const ThreadHeaderState& own = current();
  if (own.state.header_buffer == nullptr || position < 0 || position + 4 > own.valid_bytes) return false;
  const unsigned char* p = own.state.header_buffer + position;
  return get_be_uint(p) == value || get_le_uint(p) == value;
}

int seek_and_read(int descriptor, std::int64_t position, int count) {
  ThreadHeaderState& own = current();
  if (position < 0 || own.state.header_buffer == nullptr) return -1;
  if (count > header_buffer_size) count = header_buffer_size;
  if (count < 0) count = 0;
  if (platform::seek_file(descriptor, position, SEEK_SET) < 0) {
    own.valid_bytes = 0;
    return -1;
  }
  std::int64_t got =
      platform::read_file(descriptor, own.state.header_buffer, static_cast<std::size_t>(count));
  own.valid_bytes = got < 0 ? 0 : static_cast<int>(got);
  log_header_bytes_read(position, own.state.header_buffer, got);
  return static_cast<int>(got);
}

int read_header_bytes_at(int descriptor, std::int64_t position, int count) {
  ThreadHeaderState& own = current();
  if (position < 0 || own.state.header_buffer == nullptr) return -1;
  if (count > header_buffer_size) count = header_buffer_size;
  if (count < 0) count = 0;
  std::int64_t got = copy_from_held_start(position, static_cast<std::size_t>(count), own.state.header_buffer);
  if (got < 0) {
    got = platform::read_file_at(descriptor, own.state.header_buffer, static_cast<std::size_t>(count),
                                 position);
    log_header_bytes_read(position, own.state.header_buffer, got);
  }
  own.valid_bytes = got < 0 ? 0 : static_cast<int>(got);
  return static_cast<int>(got);
}

void hold_header_start(const unsigned char* bytes, std::int64_t count, bool whole_file) {
  held_start = bytes != nullptr && count > 0 ? HeldStart{bytes, count, whole_file} : HeldStart{};
}

bool header_start_held() { return held_start.bytes != nullptr; }

std::int64_t mus_header_samples() { return current().state.samples; }
std::int64_t mus_header_data_location() { return current().state.data_location; }
int mus_header_chans() { return current().state.chans; }
int mus_header_srate() { return current().state.srate; }
int mus_header_type() { return current().state.header_type; }
int mus_header_data_format() { return current().state.data_format; }
std::int64_t mus_header_comment_start() { return current().state.comment_start; }
std::int64_t mus_header_comment_end() { return current().state.comment_end; }
std::int64_t mus_header_aux_comment_start(int index) {
  return array_entry(current().state.aux_comment_start, index, aux_comment_slots);
}
std::int64_t mus_header_aux_comment_end(int index) {
  return array_entry(current().state.aux_comment_end, index, aux_comment_slots);
}
int mus_header_type_specifier() { return current().state.type_specifier; }
int mus_header_bits_per_sample() { return current().state.bits_per_sample; }
int mus_header_fact_samples() { return current().state.fact_samples; }
int mus_header_block_align() { return current().state.block_align; }
std::int64_t mus_header_true_file_length() { return current().state.true_file_length; }
int mus_header_format_in_header() { return current().state.format_in_header; }
int mus_header_loop_mode(int index) { return array_entry(current().state.loop_modes, index, loop_slots); }
int mus_header_loop_start(int index) { return array_entry(current().state.loop_starts, index, loop_slots); }
int mus_header_loop_end(int index) { return array_entry(current().state.loop_ends, index, loop_slots); }
int mus_header_base_detune() { return current().state.base_detune; }
int mus_header_base_note() { return current().state.base_note; }
int mus_header_unfinished() { return current().state.unfinished; }

int mark_position(int id) {
  const HeaderState& hs = current().state;
  for (int i = 0; i < hs.marker_count && i < hs.marker_capacity; ++i)
    if (hs.marker_ids[i] == id) return hs.marker_positions[i];
  return -1;
}

int mus_header_bytes_per_sample() { return mus_data_format_bytes_per_sample(current().state.data_format); }
