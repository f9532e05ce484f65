// Header reader and writer: recognition of header types, the type readers,
// the header writers and the size update when a written file is finished.
#pragma once

#include <cstdint>
#include <string_view>

#include "errors/errors.h"
#include "headers/header_state.h"
#include "headers/header_type.h"
#include "io/io.h"

// ---- Reading frame ---------------------------------------------------------
// Every thread has a HeaderState of its own: a thread's reads, writes and
// accessors see only what that thread did. initialize_header_state gives the
// calling thread its storage (0, or -1 when it cannot be had; tried again on
// the next call); release_header_states gives back the storage of every
// thread (the module's release), after which each thread starts afresh.
// A thread that ends gives its storage back by itself;
// release_thread_header_state gives back the calling thread's storage
// before that, and a later call starts it afresh.
int initialize_header_state();
void release_header_states();
void release_thread_header_state();
// How many threads hold a header state now (for tests).
int header_states_held();
int read_header_from_path(const char* path);
int read_header_from_descriptor(int descriptor);
// The same read of a file whose length in bytes the caller has just taken
// from its status: the readers take it from there instead of seeking to the
// end, so that the facts and the length are of the same moment.
int read_header_from_descriptor_of_length(int descriptor, std::int64_t length);
// The same read when the caller has already read the file's first `count`
// bytes into `start` (`whole_file`: the file ended with them): the header's
// reads within them come from there, one read of the file serving the whole
// walk of most headers, and the descriptor's position is left where it was.
int read_header_from_start(int descriptor, std::int64_t length, const unsigned char* start,
                           std::int64_t count, bool whole_file);
int recognize_header(int descriptor, const char* name);

// Read accessors: the file the calling thread read last, until its next read.
std::int64_t mus_header_samples();
std::int64_t mus_header_data_location();
int mus_header_chans();
int mus_header_srate();
int mus_header_type();
int mus_header_data_format();
std::int64_t mus_header_comment_start();
std::int64_t mus_header_comment_end();
std::int64_t mus_header_aux_comment_start(int index);  // 0..3; -1 outside
std::int64_t mus_header_aux_comment_end(int index);    // 0..3; -1 outside
int mus_header_type_specifier();
int mus_header_bits_per_sample();
int mus_header_fact_samples();
int mus_header_block_align();
std::int64_t mus_header_true_file_length();
int mus_header_format_in_header();
int mus_header_loop_mode(int index);   // 0..1; -1 outside
int mus_header_loop_start(int index);  // 0..1; -1 outside
int mus_header_loop_end(int index);    // 0..1; -1 outside
int mus_header_base_detune();
int mus_header_base_note();
// 1 when the last header read was left unfinished by its writer (see
// HeaderState::unfinished), else 0.
int mus_header_unfinished();

// Position of the first AIFF marker with this id, or -1.
int mark_position(int id);
const char* mus_header_type_name(int code);
int mus_header_bytes_per_sample();

// ---- Shared with the type readers -----------------------------------------
// Bytes of header_buffer that hold file content from the last read into it;
// tests on bytes beyond it do not hold.
int header_buffer_valid_bytes();
// Records how many bytes a read just placed in header_buffer (clamped to 0..256).
void set_header_buffer_valid_bytes(int count);
bool match_four_chars(int position, const char* tag);
bool match_word_either_order(int position, std::uint32_t value);
int seek_and_read(int descriptor, std::int64_t position, int count);
// The file's first bytes that this thread's header reads take from memory
// (read_header_from_start), or none (null).
void hold_header_start(const unsigned char* bytes, std::int64_t count, bool whole_file);
bool header_start_held();
// As seek_and_read, but the descriptor's position is left where it was: one
// call where the platform reads at an offset (the type readers' chunk walks),
// none for bytes of the held start.
int read_header_bytes_at(int descriptor, std::int64_t position, int count);

// ---- What a header read took from the file --------------------------------
// Every read from the file of a header recognition (not those served from a
// held start) is kept, with where it lies in the file, so that the caller can
// tell afterwards whether the file still holds the bytes the facts were read
// from: a write that lands while the header is read (which a file's status
// may not show, as its times change as the write begins) gives facts of no
// state the file ever had.
void clear_header_read_log();
void log_header_bytes_read(std::int64_t offset, const unsigned char* bytes, std::int64_t count);
// True when, in [offset, offset + count), every byte the last header read
// took from the file is the byte `bytes` holds there.
bool header_read_agrees(std::int64_t offset, const unsigned char* bytes, std::size_t count);

// ---- Type readers -----------------------------------------------------------
int read_aiff_header(int descriptor, int form_offset);
double ieee_80_to_double(const unsigned char* bytes);
int read_next_header(int descriptor);
int read_ircam_header(int descriptor);
int read_nist_header(int descriptor);
int read_riff_header(int descriptor);
int wave_to_format(int format_tag, int bits_per_sample, bool little_endian);

// ---- Header writing ---------------------------------------------------------
// True when the header writer of `header_type` can write samples of
// `data_format`; false for every header type that is not written. Asked
// before a file is created, so that a refused format touches no file.
bool mus_header_writable(int header_type, int data_format);
// Every refusal a header writer could make for this request, decided before
// a file is touched: the header type, the data format, the size fields and
// the staging buffer. Reports the first refusal as the writer would have.
bool mus_header_can_be_written(int header_type, int data_location, int samples, int data_format,
                               std::string_view comment = {});
// Creates (or truncates) `path` only once everything that could refuse the
// header has been decided: a refused header leaves an existing file as it
// was and creates none.
int write_header_to_path(const char* path, int header_type, int srate, int chans, int data_location,
                         int samples, int data_format);
// `comment`, when not empty, goes into the header as each type holds one:
// AIFC an ANNO chunk before SSND, Sun/NeXT the annotation between the header
// and the data, IRCAM a comment record (cut to the 1003 bytes it has room
// for), NIST a "comment" field when the 1024 bytes have room for it (else the
// header is written without it, with a note). Only its text up to a first
// zero byte is written.
int write_header_to_descriptor(int descriptor, int header_type, int srate, int chans, int data_location,
                               int samples, int data_format, std::string_view comment = {});
int write_next_header(int descriptor, int srate, int chans, int data_location, int data_size, int data_format,
                      std::string_view comment = {});
int write_aifc_header(int descriptor, int srate, int chans, int data_size, int data_format,
                      std::string_view comment = {});
int write_nist_header(int descriptor, int srate, int chans, int data_size, int data_format,
                      std::string_view comment = {});
int write_ircam_header(int descriptor, int srate, int chans, int data_size, int data_format,
                       std::string_view comment = {});
void double_to_ieee_80(double value, unsigned char* bytes);
// The name of a data format for writer messages; may be null ("(null)" shown).
const char* data_format_message_name(int data_format);
// The name of a header's own format word, or null.
const char* format_in_header_name(int format_word, int header_type);
// Largest data size in bytes that a new header of this type (as written with
// data location 0 and `comment`) can describe without a wrapped size field; 0
// for types that are not written. Writers above refuse data beyond it.
std::int64_t mus_header_max_data_bytes(int header_type, std::string_view comment = {});

// ---- Header update on close -------------------------------------------------
// 0, or -1 after a report: a header that cannot be read again (or whose
// fields cannot hold data_size) is left as it is, and failed seeks and writes
// are not answered as success.
int update_header(int descriptor, int header_type, int data_size);
int update_next_header(int descriptor, int data_size);
int update_aiff_header(int descriptor, int data_size);
int update_nist_header(int descriptor, int data_size);
