// The sound-file table: one entry of header facts per path, so that the
// several questions a reader stream asks about one file read its header once.
// Internal to the sound-file layer; the tests look inside through the
// introspection functions at the end.
#pragma once

// The facts of one path, filled once from HeaderState and reused while the
// file's modification time stays the same.
struct SoundFileEntry {
  char* name;         // the path exactly as given (owned copy); the key
  int table_index;    // the slot that holds this entry
  int samples;        // all channels together; never negative
  int datum_size;     // bytes of one sample of one channel
  int data_location;  // byte offset of the first sample
  int srate;          // never negative
  int chans;          // never negative
  int header_type;
  int data_format;
  int true_file_length;  // bytes, when the header was read
  int write_date;        // modification time in seconds, or the failed status result
  int unfinished;        // 1 when its writer never finished the header (HeaderState::unfinished)
};

// Slots are added this many at a time and never removed.
inline constexpr int sound_table_growth_slots = 16;

// The current entry for `path`: the cached one while its file is unchanged
// (a raw file's entry refreshed in place), otherwise one made by reading the
// header. Null when the path is null or no header can be read.
SoundFileEntry* entry_for_path(const char* path);

// The entry holding exactly this name, validated against the file; null when
// none is held or the one held was stale (it is then released).
SoundFileEntry* lookup_entry(const char* path);

// A new entry for `path` from the header read through the open `descriptor`.
SoundFileEntry* create_entry_from_descriptor(int descriptor, const char* path);

// True once the one-time initialisation has succeeded; the layer reads no
// header while this is false.
bool sound_layer_ready();

// ---- Introspection (tests) --------------------------------------------------
int sound_table_slot_count();
// The entry in `slot`, or null for an empty or out-of-range slot.
const SoundFileEntry* sound_table_entry_at(int slot);
// The entry holding exactly this name, without any status query or refresh.
const SoundFileEntry* sound_table_find(const char* path);
