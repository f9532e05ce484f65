// The codec codes a FormatRecord's `dataFormat` carries, as a host sees them:
// the code, the short identifier a host may show or accept from a user, and the
// bits one sample of one channel takes in the file. The codes are fixed; a host
// built against this table reads records of any later module.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The codes by name.
inline constexpr std::int32_t DataFormatBshort = 1;
inline constexpr std::int32_t DataFormatMulaw = 2;
inline constexpr std::int32_t DataFormatByte = 3;
inline constexpr std::int32_t DataFormatBfloat = 4;
inline constexpr std::int32_t DataFormatBint = 5;
inline constexpr std::int32_t DataFormatAlaw = 6;
inline constexpr std::int32_t DataFormatUbyte = 7;
inline constexpr std::int32_t DataFormatB24int = 8;
inline constexpr std::int32_t DataFormatBdouble = 9;
inline constexpr std::int32_t DataFormatLshort = 10;
inline constexpr std::int32_t DataFormatLint = 11;
inline constexpr std::int32_t DataFormatLfloat = 12;
inline constexpr std::int32_t DataFormatLdouble = 13;
inline constexpr std::int32_t DataFormatUbshort = 14;
inline constexpr std::int32_t DataFormatUlshort = 15;
inline constexpr std::int32_t DataFormatL24int = 16;
inline constexpr std::int32_t DataFormatBintn = 17;
inline constexpr std::int32_t DataFormatLintn = 18;
inline constexpr std::int32_t DataFormatL12int = 19;

struct DataFormatCode {
  std::int32_t code;
  std::string_view name;  // "bshort", "mulaw", ...
  int bitsPerSample;      // 8 for the 8-bit companded codes, 12 for packed 12-bit
};

inline constexpr DataFormatCode DataFormatCodes[] = {
    {1, "bshort", 16},  {2, "mulaw", 8},    {3, "byte", 8},      {4, "bfloat", 32},   {5, "bint", 32},
    {6, "alaw", 8},     {7, "ubyte", 8},    {8, "b24int", 24},   {9, "bdouble", 64},  {10, "lshort", 16},
    {11, "lint", 32},   {12, "lfloat", 32}, {13, "ldouble", 64}, {14, "ubshort", 16}, {15, "ulshort", 16},
    {16, "l24int", 24}, {17, "bintn", 32},  {18, "lintn", 32},   {19, "l12int", 12},
};

inline constexpr std::int32_t FirstDataFormatCode = 1;
inline constexpr std::int32_t LastDataFormatCode = 19;
static_assert(sizeof DataFormatCodes / sizeof DataFormatCodes[0] == LastDataFormatCode);

// The entry of a code, or null for a code outside 1..19.
constexpr const DataFormatCode* data_format_entry(std::int32_t code) {
  if (code < FirstDataFormatCode || code > LastDataFormatCode) return nullptr;
  return &DataFormatCodes[code - FirstDataFormatCode];
}

// The code of an identifier ("bshort"), or nothing.
constexpr std::optional<std::int32_t> data_format_code(std::string_view name) {
  for (const DataFormatCode& entry : DataFormatCodes)
    if (entry.name == name) return entry.code;
  return std::nullopt;
}
