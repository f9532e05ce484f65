// Names for the messages of the header writers: data format names, and the
// names of the format words that headers state for themselves.
#include "headers/headers.h"

namespace {
struct FormatWordName {
  int word;
  const char* name;
};

// NeXT/Sun encodings that have no data format code.
constexpr FormatWordName next_format_names[] = {
    {0, "unspecified"},
    {8, "indirect"},
    {9, "nested"},
    {10, "dsp_core"},
    {11, "dsp_data_8"},
    {12, "dsp_data_16"},
    {13, "dsp_data_24"},
    {14, "dsp_data_32"},
    {16, "display"},
    {17, "mulaw_squelch"},
    {18, "emphasized"},
    {19, "compressed"},
    {20, "compressed_emphasized"},
    {21, "dsp_commands"},
    {22, "dsp_commands_samples"},
    {23, "adpcm_g721"},
    {24, "adpcm_g722"},
    {25, "adpcm_g723"},
    {26, "adpcm_g723_5"},
    {28, "aes"},
    {29, "delat_mulaw_8"},
};

// WAVE format tags. Some names end in a blank; they are kept as they are.
constexpr FormatWordName wave_format_names[] = {
    {2, "ADPCM"},
    {4, "VSELP"},
    {5, "IBM_CVSD"},
    {16, "OKI_ADPCM"},
    {17, "DVI_ADPCM"},
    {18, "MediaSpace_ADPCM"},
    {19, "Sierra_ADPCM"},
    {20, "G723_ADPCM"},
    {21, "DIGISTD"},
    {22, "DIGIFIX"},
    {23, "Dialogic ADPCM"},
    {24, "Mediavision ADPCM"},
    {25, "HP cu codec"},
    {32, "Yamaha_ADPCM"},
    {33, "SONARC"},
    {34, "DSPGroup_TrueSpeech"},
    {35, "EchoSC1"},
    {36, "AudioFile_AF36"},
    {37, "APTX"},
    {38, "AudioFile_AF10"},
    {39, "prosody 1612"},
    {40, "lrc"},
    {48, "Dolby_Ac2"},
    {49, "GSM610"},
    {50, "MSN audio codec"},
    {51, "Antext_ADPCM"},
    {52, "Control_res_vqlpc"},
    {53, "DIGIREAL"},
    {54, "DIGIADPCM"},
    {55, "Control_res_cr10"},
    {56, "NMS_VBXADPCM"},
    {57, "oland rdac"},
    {58, "echo sc3"},
    {59, "Rockwell adpcm"},
    {60, "Rockwell digitalk codec"},
    {61, "Xebec"},
    {64, "G721_ADPCM"},
    {65, "G728 CELP"},
    {66, "MS G723"},
    {80, "MPEG"},
    {82, "RT24"},
    {83, "PAC"},
    {85, "Mpeg layer 3"},
    {89, "Lucent G723"},
    {96, "Cirrus"},
    {97, "ESS Tech pcm"},
    {98, "voxware "},
    {99, "canopus atrac"},
    {100, "G726"},
    {101, "G722"},
    {102, "DSAT"},
    {103, "DSAT display"},
    {105, "voxware "},
    {112, "voxware ac8 "},
    {113, "voxware ac10 "},
    {114, "voxware ac16"},
    {115, "voxware ac20"},
    {116, "voxware rt24"},
    {117, "voxware rt29"},
    {118, "voxware rt29hw"},
    {119, "voxware vr12 "},
    {120, "voxware vr18"},
    {121, "voxware tq40"},
    {128, "softsound"},
    {129, "voxware tq60 "},
    {130, "MS RT24"},
    {131, "G729A"},
    {132, "MVI_MVI2"},
    {133, "DF G726"},
    {134, "DF GSM610"},
    {136, "isaudio"},
    {137, "onlive"},
    {145, "sbc24"},
    {146, "dolby ac3 spdif"},
    {151, "zyxel adpcm"},
    {152, "philips lpcbb"},
    {153, "packed"},
    {256, "rhetorex adpcm"},
    {257, "Irat"},
    {258, "IBM_alaw?"},
    {259, "IBM_ADPCM?"},
    {273, "vivo G723"},
    {274, "vivo siren"},
    {291, "digital g273"},
    {512, "Creative_ADPCM"},
    {514, "Creative fastspeech 8"},
    {515, "Creative fastspeech 10"},
    {544, "quarterdeck"},
    {768, "FM_TOWNS_SND"},
    {1024, "BTV digital"},
    {1664, "VME vmpcm"},
    {4096, "OLIGSM"},
    {4097, "OLIADPCM"},
    {4098, "OLICELP"},
    {4099, "OLISBC"},
    {4100, "OLIOPR"},
    {4352, "LH codec"},
    {5120, "Norris"},
    {5121, "isaudio"},
    {5376, "Soundspace musicompression"},
    {8192, "DVM"},
};
static_assert(sizeof wave_format_names / sizeof wave_format_names[0] == 101);

template <std::size_t Count>
const char* find_name(const FormatWordName (&table)[Count], int word) {
  for (const FormatWordName& entry : table)
    if (entry.word == word) return entry.name;
  return nullptr;
}

// An AIFC compression type: its four bytes, lowest byte of the word first.
// The text lives in a buffer of the calling thread, valid until its next call.
const char* aifc_compression_name(int word) {
  thread_local char name[5];
  auto bits = static_cast<std::uint32_t>(word);
  for (int i = 0; i < 4; ++i) name[i] = static_cast<char>(bits >> (8 * i));
  name[4] = '\0';
  return name;
}

// "AUTH" read as a little-endian 32-bit word.
constexpr int pvf_ascii_specifier = 'A' | ('U' << 8) | ('T' << 16) | ('H' << 24);
}  // namespace

const char* format_in_header_name(int format_word, int header_type) {
  switch (header_type) {
    case mus_next:
      return find_name(next_format_names, format_word);
    case mus_aifc:
      return format_word != 0 ? aifc_compression_name(format_word) : nullptr;
    case mus_riff:
      return find_name(wave_format_names, format_word);
    case mus_portable_voice_format:
      return header_state().type_specifier == pvf_ascii_specifier ? "ascii text" : nullptr;
    default:
      return nullptr;
  }
}

const char* data_format_message_name(int data_format) {
  if (data_format >= mus_first_data_format && data_format <= mus_last_data_format)
    return mus_data_format_name(data_format);
  // A code that is no data format: name what the last header read said.
  const HeaderState& state = header_state();
  return format_in_header_name(state.format_in_header, state.header_type);
}
