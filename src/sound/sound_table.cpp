// The per-path table of header facts: lookup, validation by modification
// time, creation from HeaderState and release.
#include "sound/sound_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "errors/alloc.h"
#include "errors/errors.h"
#include "headers/header_state.h"
#include "headers/headers.h"
#include "io/io.h"
#include "sound/sound.h"

namespace {

// Module-wide; grows by sound_table_growth_slots and is never released.
SoundFileEntry** table_slots = nullptr;
int table_slot_count = 0;

// Seconds of the file's modification time, or the negative result of a
// failed status query (which then never equals a stored time of a file that
// existed).
int modification_time(const char* path) {
  struct stat status;
  int result = stat(path, &status);
  if (result < 0) return result;
  return static_cast<int>(status.st_mtime);
}

void release_entry(SoundFileEntry* entry) {
  table_slots[entry->table_index] = nullptr;
  mus_free(entry->name);
  mus_free(entry);
}

int lowest_empty_slot() {
  for (int slot = 0; slot < table_slot_count; ++slot)
    if (table_slots[slot] == nullptr) return slot;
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
  return slot >= 0 ? slot : grow_table();
}

// A zero-filled entry named `path` in the lowest empty slot. The entry and its
// name are made before a slot is taken, so a failed allocation leaves no
// partial entry behind.
SoundFileEntry* allocate_entry(const char* path) {
  auto* entry = static_cast<SoundFileEntry*>(mus_calloc(1, sizeof(SoundFileEntry)));
  char* name = mus_strdup(path);
  int slot = (entry != nullptr && name != nullptr) ? take_slot() : -1;
  if (slot < 0) {
    mus_free(name);
    mus_free(entry);
    mus_report_error(mus_memory_allocation_failed, "can't allocate sound table entry for %s\n  [%s[%d] %s]",
                     path, MUS_LOC("sound"));
    return nullptr;
  }
  entry->name = name;
  entry->table_index = slot;
  table_slots[slot] = entry;
  return entry;
}

int not_negative(int value) { return value < 0 ? 0 : value; }

// Lengths beyond the 32-bit fields are held at their largest value.
int clamp_to_int(std::int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  return value < 0 ? 0 : static_cast<int>(value);
}

void copy_header_facts(const char* path, SoundFileEntry* entry) {
  entry->samples = not_negative(mus_header_samples());
  entry->data_location = mus_header_data_location();
  entry->data_format = mus_header_data_format();
  entry->srate = not_negative(mus_header_srate());
  entry->chans = not_negative(mus_header_chans());
  entry->header_type = mus_header_type();
  entry->true_file_length = mus_header_true_file_length();
  entry->datum_size = mus_header_bytes_per_sample();
  entry->unfinished = mus_header_unfinished();
  entry->write_date = modification_time(path);
}

SoundFileEntry* entry_from_header_state(const char* path) {
  SoundFileEntry* entry = allocate_entry(path);
  if (entry != nullptr) copy_header_facts(path, entry);
  return entry;
}

// A raw file has no header to read again, so its entry stays and only the
// length is taken anew. The data location is not subtracted: a raw file's
// data starts at 0. A file that can no longer be opened loses its entry.
SoundFileEntry* refresh_raw_entry(SoundFileEntry* entry, int write_date) {
  int descriptor = mus_file_open_read(entry->name);
  if (descriptor < 0) {
    release_entry(entry);
    return nullptr;
  }
  off_t length = lseek(descriptor, 0, SEEK_END);
  mus_file_close(descriptor);
  entry->write_date = write_date;
  entry->true_file_length = clamp_to_int(length);
  entry->samples = clamp_to_int(mus_bytes_to_samples(entry->data_format, length < 0 ? 0 : length));
  return entry;
}

SoundFileEntry* validate_entry(const char* path, SoundFileEntry* entry) {
  int write_date = modification_time(path);
  if (write_date == entry->write_date) return entry;
  if (entry->header_type != mus_raw) {
    release_entry(entry);
    return nullptr;
  }
  return refresh_raw_entry(entry, write_date);
}

SoundFileEntry* find_by_name(const char* path) {
  if (path == nullptr) return nullptr;
  for (int slot = 0; slot < table_slot_count; ++slot) {
    SoundFileEntry* entry = table_slots[slot];
    if (entry != nullptr && std::strcmp(entry->name, path) == 0) return entry;
  }
  return nullptr;
}

}  // namespace

SoundFileEntry* lookup_entry(const char* path) {
  SoundFileEntry* entry = find_by_name(path);
  return entry != nullptr ? validate_entry(path, entry) : nullptr;
}

SoundFileEntry* entry_for_path(const char* path) {
  if (path == nullptr) return nullptr;
  SoundFileEntry* entry = lookup_entry(path);
  if (entry != nullptr) return entry;
  initialize_sound_layer();
  if (!sound_layer_ready() || read_header_from_path(path) == -1) return nullptr;
  return entry_from_header_state(path);
}

SoundFileEntry* create_entry_from_descriptor(int descriptor, const char* path) {
  initialize_sound_layer();
  if (!sound_layer_ready() || read_header_from_descriptor(descriptor) == -1) return nullptr;
  return entry_from_header_state(path);
}

int discard_entry(const char* path) {
  SoundFileEntry* entry = find_by_name(path);
  if (entry == nullptr) return -1;
  release_entry(entry);
  return 0;
}

int sound_table_slot_count() { return table_slot_count; }

const SoundFileEntry* sound_table_entry_at(int slot) {
  if (slot < 0 || slot >= table_slot_count) return nullptr;
  return table_slots[slot];
}

const SoundFileEntry* sound_table_find(const char* path) { return find_by_name(path); }
