// Sound-file layer: per-path header facts, opening files for reading, and
// creating, filling and finishing files for writing. It declares this layer
// only; the layers below have headers of their own.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/data_format.h"  // mus_sample_t
#include "io/pcm_shape.h"

struct SoundFileEntry;

// Every operation of the layer may be called from any thread. The table of
// header facts and the descriptor table are shared and guarded; the header
// state and the error handler belong to the calling thread. A descriptor is
// used by one thread at a time, like any file handle.

// ---- One-time initialisation and release -----------------------------------
// 0, or -1 when the message buffer or the header state cannot be had. Only the
// first call does any work, whichever thread makes it; the others wait for it.
int initialize_sound_layer();
// Gives back every table and buffer of the library (the module's release,
// when no other thread is inside the library). The next operation initialises
// the layer afresh.
void release_sound_layer();

// ---- Queries by path (-1 when no header can be read) ------------------------
std::int64_t mus_sound_samples(const char* path);
int mus_sound_chans(const char* path);
int mus_sound_srate(const char* path);
int mus_sound_header_type(const char* path);
int mus_sound_data_format(const char* path);
std::int64_t mus_sound_length(const char* path);
std::int64_t mus_sound_data_location(const char* path);
float mus_sound_duration(const char* path);  // seconds; -1.0 when no entry
// 1 when the file's writer died before it finished the header (an AIFC or
// NIST header whose counts still say 0 on a file that holds data after the
// data location); mus_sound_samples then counts the whole frames that reached
// the file. 0 for any other file.
int mus_sound_unfinished(const char* path);
// The header's comment text, read from the file: at most `size` - 1 of its
// bytes into `text`, zero-terminated. Answers the comment's whole length in
// bytes (more than `size` - 1 when it was cut), 0 when the header has none,
// -1 when no header can be read or the bytes cannot be read.
int mus_sound_comment(const char* path, char* text, int size);
// As mus_sound_comment for the file open as `descriptor` and described by
// `facts` (a reader's): read through that descriptor, whose position is
// given back as it was.
int mus_sound_comment_of(int descriptor, const SoundFileEntry& facts, char* text, int size);

// The markers and loops of an AIFF/AIFC header (MARK and INST). Markers
// beyond sound_cue_marker_slots are counted but not listed; a name is cut to
// fit. Loops refer to markers by id; a play mode of 0 is no loop.
inline constexpr int sound_cue_marker_slots = 16;
inline constexpr int sound_cue_name_bytes = 64;
struct SoundCueMarker {
  int id;
  std::int64_t position_frames;
  char name[sound_cue_name_bytes];  // zero-terminated
};
struct SoundCueLoop {
  int play_mode;  // 0 none, 1 forward, 2 forward and backward
  int begin_marker;
  int end_marker;
};
struct SoundCues {
  int marker_count;  // all the header's markers
  SoundCueMarker markers[sound_cue_marker_slots];
  SoundCueLoop loops[2];  // sustain, release
};
// Fills `cues` (all zero for a header of another type, or without markers
// and loops); 0, or -1 when the file or its header cannot be read.
int mus_sound_cues(const char* path, SoundCues* cues);
// As mus_sound_cues, through an open descriptor, whose position is kept.
int mus_sound_cues_of(int descriptor, SoundCues* cues);

// ---- Reading ---------------------------------------------------------------
int mus_sound_open_input(const char* path);
// As mus_sound_open_input, and on success `facts` (sound/sound_table.h) holds
// the facts the descriptor was registered with.
int mus_sound_open_input_with_facts(const char* path, SoundFileEntry* facts);
// As mus_sound_open_input_with_facts for a caller that only describes the
// file: the same checks, facts and reports, but the descriptor is not made
// ready for reading (its position is left anywhere). Closed with
// mus_sound_close_input.
int mus_sound_open_to_describe(const char* path, SoundFileEntry* facts);
int mus_sound_close_input(int descriptor);
std::int64_t mus_sound_seek(int descriptor, std::int64_t offset, int origin);
// To frame `frame` of `chans` channels, whatever the data's width
// (mus_file_seek_frame): the frame reached, or -1.
std::int64_t mus_sound_seek_frame(int descriptor, std::int64_t frame, int chans);
// Reads `frames` frames of host PCM of `shape` (mus_file_read_pcm).
int mus_sound_read_pcm(int descriptor, mus_pcm_shape shape, int chans, int frames, unsigned char* pcm,
                       unsigned char* scratch);
int discard_entry(const char* path);

// ---- Writing ---------------------------------------------------------------
// `comment` goes into the header (write_header_to_descriptor says how each type holds it).
int mus_sound_open_output(const char* path, int srate, int chans, int data_format, int header_type,
                          std::string_view comment = {});
int mus_sound_write(int descriptor, int first, int last, int chans, mus_sample_t** channel_buffers);
// As mus_sound_write, for frames of host PCM of `shape` (mus_file_write_host_pcm).
int mus_sound_write_pcm(int descriptor, mus_pcm_shape shape, const unsigned char* pcm, int chans, int frames,
                        unsigned char* scratch);
int mus_sound_close_output(int descriptor, std::int64_t bytes_of_data);
