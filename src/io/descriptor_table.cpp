// FileDescriptorTable: one slot per operating-system descriptor number, each
// null or pointing at the entry that says how that descriptor's samples lie.
// The array grows to d + 8 slots when descriptor d does not fit and never
// shrinks; entries come and go with registration, and the module's release
// frees them all with the array.
//
// Every operation holds the table's lock while it looks at the array, so that
// one thread's growth never moves the array under another's lookup. An entry
// itself belongs to whoever holds its descriptor: it is only changed by that
// descriptor's registration and unregistration, so a pointer to it stays good
// until the holder closes the descriptor.
#include <cstddef>
#include <cstring>

#include "errors/alloc.h"
#include "errors/lock.h"
#include "io/io.h"

namespace {
FileDescriptorEntry** table = nullptr;
int table_length = 0;
MusLock table_lock;

// Operating-system descriptors are small numbers; anything above this is a
// caller's mistake, and growing the table to it would only waste memory.
constexpr int max_descriptor = 1 << 20;
constexpr int growth_slots = 8;

FileDescriptorEntry* slot_entry(int descriptor) {
  if (table == nullptr || descriptor < 0 || descriptor >= table_length) return nullptr;
  return table[descriptor];
}

// Makes slot `descriptor` exist: a new array of d + 8 zeroed slots, or the
// array reallocated to d + 8 slots with the new ones zeroed.
bool ensure_slot(int descriptor) {
  if (table != nullptr && descriptor < table_length) return true;
  int new_length = descriptor + growth_slots;
  std::size_t new_bytes = static_cast<std::size_t>(new_length) * sizeof(FileDescriptorEntry*);
  void* grown = table == nullptr
                    ? mus_calloc(static_cast<std::size_t>(new_length), sizeof(FileDescriptorEntry*))
                    : mus_realloc(table, new_bytes);
  if (grown == nullptr) return false;
  table = static_cast<FileDescriptorEntry**>(grown);
  std::memset(table + table_length, 0,
              static_cast<std::size_t>(new_length - table_length) * sizeof(FileDescriptorEntry*));
  table_length = new_length;
  return true;
}

int report_register_failure(int descriptor) {
  mus_report_error(mus_memory_allocation_failed, "can't register file descriptor %d\n  [%s[%d] %s]",
                   descriptor, MUS_LOC("io"));
  return -1;
}
}  // namespace

int mus_file_register(int descriptor, const char* name, int data_format, int bytes_per_sample,
                      std::int64_t data_location, int chans, int header_type) {
  if (descriptor < 0 || descriptor > max_descriptor) {
    mus_report_error(mus_file_descriptors_not_initialized, "can't register file descriptor %d\n  [%s[%d] %s]",
                     descriptor, MUS_LOC("io"));
    return -1;
  }
  // The copies are made before the lock is taken; the report of a failure
  // after it is released.
  char* name_copy = nullptr;
  if (name != nullptr) {
    name_copy = mus_strdup(name);
    if (name_copy == nullptr) return report_register_failure(descriptor);
  }
  auto* fresh = static_cast<FileDescriptorEntry*>(mus_calloc(1, sizeof(FileDescriptorEntry)));
  {
    MusLockHold hold(table_lock);
    FileDescriptorEntry* entry = nullptr;
    if (ensure_slot(descriptor)) {
      entry = table[descriptor];
      if (entry == nullptr && fresh != nullptr) {
        entry = fresh;
        fresh = nullptr;
        table[descriptor] = entry;
      }
    }
    if (entry != nullptr) {
      if (name_copy != nullptr) {
        mus_free(entry->name);
        entry->name = name_copy;
        name_copy = nullptr;
      }
      entry->data_format = data_format;
      entry->bytes_per_sample = bytes_per_sample;
      entry->data_location = data_location;
      entry->chans = chans;
      entry->header_type = header_type;
      mus_free(fresh);
      return 0;
    }
  }
  mus_free(fresh);
  mus_free(name_copy);
  return report_register_failure(descriptor);
}

int mus_file_unregister(int descriptor) {
  FileDescriptorEntry* entry = nullptr;
  {
    MusLockHold hold(table_lock);
    entry = slot_entry(descriptor);
    if (entry == nullptr) return -1;
    table[descriptor] = nullptr;
  }
  mus_free(entry->name);
  mus_free(entry);
  return 0;
}

int mus_file_header_type(int descriptor) {
  const FileDescriptorEntry* entry = mus_file_entry(descriptor);
  return entry != nullptr ? entry->header_type : -1;
}

const char* mus_file_name(int descriptor) {
  const FileDescriptorEntry* entry = mus_file_entry(descriptor);
  return entry != nullptr ? entry->name : nullptr;
}

const FileDescriptorEntry* mus_file_entry(int descriptor) {
  MusLockHold hold(table_lock);
  return slot_entry(descriptor);
}

int mus_file_table_length() {
  MusLockHold hold(table_lock);
  return table_length;
}

void mus_file_release_table() {
  MusLockHold hold(table_lock);
  for (int slot = 0; slot < table_length; ++slot) {
    if (table[slot] == nullptr) continue;
    mus_free(table[slot]->name);
    mus_free(table[slot]);
  }
  mus_free(table);
  table = nullptr;
  table_length = 0;
}
