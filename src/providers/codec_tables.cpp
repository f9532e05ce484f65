#include "providers/codec_tables.h"

namespace {

// Indexed by data format code. Code 8 reads "24 bit" without the hyphen that
// code 16 has: hosts match these texts as they have always been.
constexpr const char* CodecPhrases[] = {
    " unexpected",                              // 0 mus_unknown
    " signed big-endian 16-bit",                // 1 mus_bshort
    " mu-Law",                                  // 2 mus_mulaw
    " signed 8-bit",                            // 3 mus_byte
    " big-endian float",                        // 4 mus_bfloat
    " signed big-endian 32-bit",                // 5 mus_bint
    " A-Law",                                   // 6 mus_alaw
    " unsigned 8-bit",                          // 7 mus_ubyte
    " signed big-endian 24 bit",                // 8 mus_b24int
    " big-endian double",                       // 9 mus_bdouble
    " signed little-endian 16-bit",             // 10 mus_lshort
    " signed little-endian 32-bit",             // 11 mus_lint
    " little-endian float",                     // 12 mus_lfloat
    " little-endian double",                    // 13 mus_ldouble
    " unsigned big-endian 16-bit",              // 14 mus_ubshort
    " unsigned little-endian 16-bit",           // 15 mus_ulshort
    " signed little-endian 24-bit",             // 16 mus_l24int
    " signed big-endian 32-bit normalized",     // 17 mus_bintn
    " signed little-endian 32-bit normalized",  // 18 mus_lintn
    " signed little-endian 12-bit",             // 19 mus_l12int
};
static_assert(sizeof CodecPhrases / sizeof CodecPhrases[0] == mus_last_data_format + 1);

}  // namespace

const char* codec_phrase(std::int32_t dataFormat) {
  if (dataFormat < mus_first_data_format || dataFormat > mus_last_data_format) return CodecPhrases[0];
  return CodecPhrases[dataFormat];
}
