// Header types whose fields sit at fixed offsets, read as data: a table row
// says where the data starts, its format, channels, rate and data size, and
// a small rule function covers whatever a type does not fit into the row.
#pragma once

#include <cstdint>

#include "headers/file_bytes.h"

enum class FieldKind : std::uint8_t { none, constant, u8, u16be, u16le, s16le, s32be, s32le };

// A header number: a constant, or a value at a file offset.
struct HeaderField {
  FieldKind kind = FieldKind::none;
  int value = 0;  // the constant, or the file offset
};

constexpr HeaderField constant(int value) { return {FieldKind::constant, value}; }
constexpr HeaderField u8_at(int offset) { return {FieldKind::u8, offset}; }
constexpr HeaderField u16be_at(int offset) { return {FieldKind::u16be, offset}; }
constexpr HeaderField u16le_at(int offset) { return {FieldKind::u16le, offset}; }
constexpr HeaderField s16le_at(int offset) { return {FieldKind::s16le, offset}; }
constexpr HeaderField s32be_at(int offset) { return {FieldKind::s32be, offset}; }
constexpr HeaderField s32le_at(int offset) { return {FieldKind::s32le, offset}; }

// What a rule function works on while a fixed-layout header is read.
struct FixedLayoutRead {
  FileBytes& bytes;
  std::int64_t file_bytes;
  std::int64_t data_bytes;  // turned into samples at the end
  bool samples_stated;      // the rule set HeaderState.samples itself
};

// A type's irregular fields; 0, or -1 (after its own report) to fail the read.
using FixedLayoutRule = int (*)(FixedLayoutRead&);

struct FixedLayout {
  HeaderField data_location{};
  int data_format = -1;  // before the rule, if any, chooses
  HeaderField chans = constant(1);
  HeaderField srate{};                      // none: 0
  HeaderField data_bytes{};                 // none: the file length minus data_location
  int data_bytes_scale = 1;                 // 2 where the header counts 16-bit words
  int comment_first = 0, comment_last = 0;  // both 0: no comment
  FixedLayoutRule rule = nullptr;
};

// Fields the dispatcher's bytes do not hold are read from the file; a field
// the file is too short for keeps its default (location 0, one channel, rate
// 0, data size 0).
int read_fixed_layout(int descriptor, const FixedLayout& layout);

// The rules of the types that need one.
int sndt_rule(FixedLayoutRead& read);
int avr_rule(FixedLayoutRead& read);
int sd1_rule(FixedLayoutRead& read);
int gravis_rule(FixedLayoutRead& read);
int goldwave_rule(FixedLayoutRead& read);
int diamondware_rule(FixedLayoutRead& read);
int csre_adf_rule(FixedLayoutRead& read);
int sppack_rule(FixedLayoutRead& read);
int farandole_rule(FixedLayoutRead& read);
int tx16_rule(FixedLayoutRead& read);
int digiplayer_st3_rule(FixedLayoutRead& read);
int paris_big_endian_rule(FixedLayoutRead& read);
int paris_little_endian_rule(FixedLayoutRead& read);
int digitracker_spl_rule(FixedLayoutRead& read);
int adc_ogi_rule(FixedLayoutRead& read);
