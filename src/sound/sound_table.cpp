// The per-path table of header facts: lookup through an index beside the
// slots, validation by the file's status, creation from HeaderState and
// release, each step under the table's lock.
#include "sound/sound_table.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "errors/alloc.h"
#include "errors/errors.h"
#include "errors/lock.h"
#include "headers/header_state.h"
#include "headers/headers.h"
#include "io/io.h"
#include "io/os_calls.h"
#include "platform/files.h"
#include "sound/sound.h"
#include "sound/word_scale.h"

namespace {

// ---- The slots ---------------------------------------------------------------
// Grows by sound_table_growth_slots; emptied slots are reused, lowest first.
// Every slot below first_maybe_empty is taken, so that finding the lowest
// empty slot does not look at the taken ones before it again and again.
MusLock table_lock;
SoundFileEntry** table_slots = nullptr;
int table_slot_count = 0;
int first_maybe_empty = 0;

// ---- The index -----------------------------------------------------------------
// Open addressing with linear probing from the name's hash; each bucket holds
// an entry (or null) and the hash of its name, so that a lookup reaches the
// entry without going through the slots. At most half the
// buckets are used, and a removal moves later buckets of the same run back, so
// that no marks of removed entries pile up.
struct IndexBucket {
  std::uint64_t hash;
  SoundFileEntry* entry;
};
IndexBucket* index_buckets = nullptr;
std::size_t index_capacity = 0;  // 0 or a power of two
std::size_t index_count = 0;
constexpr std::size_t least_index_capacity = 64;

std::uint64_t name_hash(const char* name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    hash ^= *p;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::size_t home_bucket(std::uint64_t hash) { return static_cast<std::size_t>(hash) & (index_capacity - 1); }

// The bucket holding the entry of this name, or index_capacity when none.
std::size_t find_bucket(const char* path, std::uint64_t hash) {
  if (index_capacity == 0) return index_capacity;
  for (std::size_t i = home_bucket(hash);; i = (i + 1) & (index_capacity - 1)) {
    const IndexBucket& bucket = index_buckets[i];
    if (bucket.entry == nullptr) return index_capacity;
    if (bucket.hash == hash && std::strcmp(bucket.entry->name, path) == 0) return i;
  }
}

void place_in_index(std::uint64_t hash, SoundFileEntry* entry) {
  std::size_t i = home_bucket(hash);
  while (index_buckets[i].entry != nullptr) i = (i + 1) & (index_capacity - 1);
  index_buckets[i] = {hash, entry};
  ++index_count;
}

// Room for one more name; false (the index kept as it was) when a larger
// index cannot be had.
bool ensure_index_room() {
  if ((index_count + 1) * 2 <= index_capacity) return true;
  std::size_t grown_capacity = index_capacity == 0 ? least_index_capacity : index_capacity * 2;
  auto* grown = static_cast<IndexBucket*>(mus_calloc(grown_capacity, sizeof(IndexBucket)));
  if (grown == nullptr) return false;
  IndexBucket* old_buckets = index_buckets;
  std::size_t old_capacity = index_capacity;
  index_buckets = grown;
  index_capacity = grown_capacity;
  index_count = 0;
  for (std::size_t i = 0; i < old_capacity; ++i)
    if (old_buckets[i].entry != nullptr) place_in_index(old_buckets[i].hash, old_buckets[i].entry);
  mus_free(old_buckets);
  return true;
}

void remove_from_index(std::size_t emptied) {
  std::size_t mask = index_capacity - 1;
  std::size_t next = emptied;
  for (;;) {
    next = (next + 1) & mask;
    if (index_buckets[next].entry == nullptr) break;
    std::size_t home = home_bucket(index_buckets[next].hash);
    // The bucket at `next` may move back to `emptied` only if its home does
    // not lie in the cyclic range (emptied, next].
    bool stays = emptied <= next ? (emptied < home && home <= next) : (emptied < home || home <= next);
    if (stays) continue;
    index_buckets[emptied] = index_buckets[next];
    emptied = next;
  }
  index_buckets[emptied].entry = nullptr;
  --index_count;
}

// ---- Entries (all with table_lock held) -----------------------------------------

SoundFileEntry* find_by_name(const char* path) {
  if (path == nullptr) return nullptr;
  std::size_t bucket = find_bucket(path, name_hash(path));
  return bucket < index_capacity ? index_buckets[bucket].entry : nullptr;
}

void release_entry(SoundFileEntry* entry) {
  std::size_t bucket = find_bucket(entry->name, name_hash(entry->name));
  if (bucket < index_capacity) remove_from_index(bucket);
  table_slots[entry->table_index] = nullptr;
  if (entry->table_index < first_maybe_empty) first_maybe_empty = entry->table_index;
  mus_free(entry->name);
  mus_free(entry);
}

int lowest_empty_slot() {
  for (int slot = first_maybe_empty; slot < table_slot_count; ++slot) {
    if (table_slots[slot] == nullptr) return slot;
  }
  first_maybe_empty = table_slot_count;
  return -1;
}

// Adds sound_table_growth_slots empty slots; the index of the first, or -1
// when the larger array cannot be had (the old one is then kept as it was).
int grow_table() {
  int grown_count = table_slot_count + sound_table_growth_slots;
  void* grown = mus_realloc(table_slots, sizeof(SoundFileEntry*) * static_cast<std::size_t>(grown_count));
  if (grown == nullptr) return -1;
  table_slots = static_cast<SoundFileEntry**>(grown);
  for (int slot = table_slot_count; slot < grown_count; ++slot) table_slots[slot] = nullptr;
  int first_added = table_slot_count;
  table_slot_count = grown_count;
  return first_added;
}

// The lowest empty slot, growing the table when none is empty; -1 when the
// table cannot grow.
int take_slot() {
  int slot = lowest_empty_slot();
  if (slot < 0) slot = grow_table();
  if (slot >= 0) first_maybe_empty = slot + 1;
  return slot;
}

void copy_out(const SoundFileEntry& entry, SoundFileEntry* facts) {
  *facts = entry;
  facts->name = nullptr;
}

template <typename Value>
Value not_negative(Value value) {
  return value < 0 ? 0 : value;
}

// The held entry for `path` copied into `facts` when it was made from a file
// in the state `status` describes. Nothing is released here: a stale entry
// gives way once the header has been read again (store_entry).
bool held_entry(const char* path, const platform::FileStatus& status, SoundFileEntry* facts) {
  MusLockHold hold(table_lock);
  SoundFileEntry* entry = find_by_name(path);
  if (entry == nullptr || !platform::same_file_state(entry->identity, status)) return false;
  copy_out(*entry, facts);
  return true;
}

// ---- The header bytes ------------------------------------------------------------

std::uint64_t digest_bytes(std::uint64_t hash, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {  // FNV-1a
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// The digest of the first `count` bytes of the file open as `descriptor`,
// as the file holds them now; false when they cannot all be read. With
// `read_from`, also false when they are not the bytes the calling thread's
// header read has just taken from the file: the first `held_count` bytes in
// `held` (one read of the file's start) and whatever the walk read from the
// file past them. The bytes are read again, rather than the held ones taken:
// a write that lands while the start is read (which the file's status need
// not show, as its times change when the write begins) can leave a header of
// neither state in that one read. The position is left alone.
bool digest_of_start(int descriptor, std::int64_t count, bool read_from, const unsigned char* held,
                     std::int64_t held_count, std::uint64_t* digest) {
  std::uint64_t hash = 14695981039346656037ull;
  unsigned char block[4096];
  for (std::int64_t offset = 0; offset < count;) {
    std::int64_t left = count - offset;
    std::size_t wanted =
        left < static_cast<std::int64_t>(sizeof block) ? static_cast<std::size_t>(left) : sizeof block;
    std::int64_t got = mus_os_read_at(descriptor, block, wanted, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    if (read_from) {
      std::int64_t held_end = offset + got < held_count ? offset + got : held_count;
      if (offset < held_end &&
          std::memcmp(block, held + offset, static_cast<std::size_t>(held_end - offset)) != 0)
        return false;
      if (!header_read_agrees(offset, block, static_cast<std::size_t>(got))) return false;
    }
    hash = digest_bytes(hash, block, static_cast<std::size_t>(got));
    offset += got;
  }
  *digest = hash;
  return true;
}

// Reads the file's first `size` bytes into `start` (the caller's size is
// what the file's status says, so that no read is spent finding its end):
// the bytes read, fewer at the file's end, or -1 (errno set).
std::int64_t read_start(int descriptor, unsigned char* start, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    std::int64_t read = mus_os_read_at(descriptor, start + got, size - got, static_cast<std::int64_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return -1;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return static_cast<std::int64_t>(got);
}

// The bytes before the data that the digest covers: none for a data location
// past the end of the file or before its start.
std::int64_t digested_bytes(const SoundFileEntry& facts) {
  std::int64_t bytes = facts.data_location;
  if (bytes < 0 || bytes > facts.identity.size) return 0;
  return bytes < sound_table_digest_limit ? bytes : sound_table_digest_limit;
}

// True when the file still starts with the bytes the entry was made from.
bool header_unchanged(int descriptor, const SoundFileEntry& facts) {
  if (facts.header_bytes == 0) return true;
  std::uint64_t digest = 0;
  return digest_of_start(descriptor, facts.header_bytes, false, nullptr, 0, &digest) &&
         digest == facts.header_digest;
}

// The facts of the header the calling thread has just read.
SoundFileEntry facts_from_header_state() {
  SoundFileEntry facts{};
  facts.samples = not_negative(mus_header_samples());
  facts.data_location = mus_header_data_location();
  facts.data_format = mus_header_data_format();
  facts.srate = not_negative(mus_header_srate());
  facts.chans = not_negative(mus_header_chans());
  facts.header_type = mus_header_type();
  facts.true_file_length = mus_header_true_file_length();
  facts.datum_size = mus_header_bytes_per_sample();
  facts.unfinished = mus_header_unfinished();
  facts.format_in_header = mus_header_format_in_header();
  // AIFF keeps its text chunks (ANNO, NAME, COMT...) as auxiliary comments:
  // the first stands for the file's comment when the header has no other.
  facts.comment_start = mus_header_comment_start();
  facts.comment_end = mus_header_comment_end();
  if (facts.comment_start <= 0 || facts.comment_end < facts.comment_start) {
    facts.comment_start = mus_header_aux_comment_start(0);
    facts.comment_end = mus_header_aux_comment_end(0);
  }
  return facts;
}

// A file that keeps changing while its header is read is read this many
// times. When no read finds it holding still, no facts are given: a header
// read at one moment with a length taken at another can describe a file that
// never was (one state's channels and rate over another state's length).
constexpr int header_reads = 4;

// The bytes at the start of a file read in one call before its header is
// walked: the whole header of most files, whose type readers then read
// nothing more.
constexpr std::size_t start_read_bytes = 4096;

// Reads the header through `descriptor` until a read finds the file in the
// same state before and after it (its status and its header bytes). The
// header is walked from one read of the file's start where it lies within
// it, and its bytes read once more for the digest. True with the facts of one state of the
// file; false when no header could be read or the file never held still
// (reported).
bool read_facts(int descriptor, const char* path, platform::FileStatus status, SoundFileEntry* facts) {
  unsigned char start[start_read_bytes];
  for (int attempt = 1;; ++attempt) {
    std::size_t wanted = status.size < static_cast<std::int64_t>(sizeof start) && status.size >= 0
                             ? static_cast<std::size_t>(status.size)
                             : sizeof start;
    std::int64_t held = read_start(descriptor, start, wanted);
    if (held >= 0) {
      // Fewer bytes than the start holds: the file ends with them.
      if (read_header_from_start(descriptor, status.size, start, held,
                                 held < static_cast<std::int64_t>(sizeof start)) == -1)
        return false;
    } else if (platform::seek_file(descriptor, 0, SEEK_SET) != 0 ||
               read_header_from_descriptor_of_length(descriptor, status.size) == -1) {
      // The read fails again there, and is reported.
      return false;
    }
    SoundFileEntry read = facts_from_header_state();
    read.identity = status;
    read.header_bytes = digested_bytes(read);
    // The digest is of the bytes the facts were read from: when the file
    // no longer holds them (a write landed during the read), the header is
    // read again.
    bool digested =
        digest_of_start(descriptor, read.header_bytes, true, start, held > 0 ? held : 0, &read.header_digest);
    platform::FileStatus after;
    if (platform::file_status(descriptor, &after) != 0) return false;
    if (digested && platform::same_file_state(status, after)) {
      *facts = read;
      return true;
    }
    if (attempt == header_reads) break;
    status = after;
  }
  mus_report_error(mus_header_read_failed,
                   "can't read header of %s: the file kept changing while it was read\n  [%s[%d] %s]", path,
                   MUS_LOC("sound"));
  errno = EAGAIN;
  return false;
}

// Stores `facts` as the entry for `path`, in the lowest empty slot. A held
// entry made from a later state of the file (a later status change, as when
// another thread read the header meanwhile) is kept instead; an older one is
// released first, except that a raw file's entry takes the new facts in its
// own slot. The entry and its name are made before
// the lock is taken and the index made roomy before a slot is taken, so a
// failed allocation leaves no partial entry behind; it is reported once the
// lock is given back.
bool store_entry(const char* path, const SoundFileEntry& facts) {
  auto* entry = static_cast<SoundFileEntry*>(mus_calloc(1, sizeof(SoundFileEntry)));
  char* name = mus_strdup(path);
  bool stored = false;
  if (entry != nullptr && name != nullptr) {
    MusLockHold hold(table_lock);
    SoundFileEntry* held = find_by_name(path);
    if (held != nullptr && held->identity.changed_ns > facts.identity.changed_ns) {
      stored = true;  // made from a later state: kept
    } else if (held != nullptr && held->header_type == mus_raw && facts.header_type == mus_raw) {
      // A raw file's entry is refreshed where it is.
      char* held_name = held->name;
      int held_slot = held->table_index;
      *held = facts;
      held->name = held_name;
      held->table_index = held_slot;
      stored = true;
    } else {
      if (held != nullptr) release_entry(held);
      if (ensure_index_room()) {
        int slot = take_slot();
        if (slot >= 0) {
          *entry = facts;
          entry->name = name;
          entry->table_index = slot;
          table_slots[slot] = entry;
          place_in_index(name_hash(name), entry);
          entry = nullptr;
          name = nullptr;
          stored = true;
        }
      }
    }
  }
  mus_free(name);
  mus_free(entry);
  if (!stored)
    mus_report_error(mus_memory_allocation_failed, "can't allocate sound table entry for %s\n  [%s[%d] %s]",
                     path, MUS_LOC("sound"));
  return stored;
}

}  // namespace

int open_for_facts(const char* path, const char* what, platform::FileStatus* status) {
  int descriptor = platform::open_file_with_status(path, status);
  const char* reason = nullptr;
  if (descriptor < 0) {
    reason = platform::error_text(errno);
  } else if (!status->regular) {
    reason = "not a regular file";
  }
  if (reason == nullptr) return descriptor;
  int error = errno;
  if (descriptor >= 0) platform::close_file(descriptor);
  mus_report_error(mus_cant_open_file, "%s %s: %s\n  [%s[%d] %s]", what, path, reason, MUS_LOC("sound"));
  errno = error;
  return -1;
}

bool entry_for_path(const char* path, SoundFileEntry* facts) {
  if (path == nullptr) return false;
  platform::FileStatus status;
  int descriptor = open_for_facts(path, "can't read header of", &status);
  if (descriptor < 0) {
    discard_entry(path);
    return false;
  }
  bool found = entry_for_descriptor(descriptor, path, status, facts);
  platform::close_file(descriptor);
  return found;
}

bool entry_for_descriptor(int descriptor, const char* path, const platform::FileStatus& status,
                          SoundFileEntry* facts) {
  if (path == nullptr) return false;
  SoundFileEntry held;
  if (held_entry(path, status, &held) && header_unchanged(descriptor, held)) {
    *facts = held;
    return true;
  }
  initialize_sound_layer();
  SoundFileEntry read;
  if (!sound_layer_ready() || !read_facts(descriptor, path, status, &read)) {
    discard_entry(path);
    return false;
  }
  // Decided once per state of the file, with the rest of its facts.
  std::int64_t data_bytes = read.true_file_length - read.data_location;
  if (read.samples < data_bytes / 4) data_bytes = read.samples * 4;
  read.full_scale_words =
      words_at_full_scale(descriptor, read.data_format, read.data_location, data_bytes) ? 1 : 0;
  if (!store_entry(path, read)) return false;
  *facts = read;
  return true;
}

int discard_entry(const char* path) {
  MusLockHold hold(table_lock);
  SoundFileEntry* entry = find_by_name(path);
  if (entry == nullptr) return -1;
  release_entry(entry);
  return 0;
}

void release_sound_table() {
  MusLockHold hold(table_lock);
  for (int slot = 0; slot < table_slot_count; ++slot) {
    if (table_slots[slot] == nullptr) continue;
    mus_free(table_slots[slot]->name);
    mus_free(table_slots[slot]);
  }
  mus_free(table_slots);
  mus_free(index_buckets);
  table_slots = nullptr;
  table_slot_count = 0;
  first_maybe_empty = 0;
  index_buckets = nullptr;
  index_capacity = 0;
  index_count = 0;
}

int sound_table_slot_count() {
  MusLockHold hold(table_lock);
  return table_slot_count;
}

const SoundFileEntry* sound_table_entry_at(int slot) {
  MusLockHold hold(table_lock);
  if (slot < 0 || slot >= table_slot_count) return nullptr;
  return table_slots[slot];
}

const SoundFileEntry* sound_table_find(const char* path) {
  MusLockHold hold(table_lock);
  return find_by_name(path);
}
