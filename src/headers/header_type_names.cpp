// The names of the header type codes, indexed by code.
#include "headers/headers.h"

namespace {
constexpr const char* header_type_names[] = {
    "Sun", "AIFC", "RIFF", "BICSF", "NIST", "INRS", "ESPS", "SVX8", "VOC", "SNDT",
    "raw (no header)", "SMP", "Sound Designer 2", "AVR", "IRCAM", "Sound Designer 1", "SPPACK", "Mus10",
    "HCOM", "PSION", "MAUD", "IEEE text", "DeskMate", "DeskMate_2500", "Matlab", "ADC/OGI", "SoundEdit",
    "SoundEdit 16", "DVSM", "MIDI", "Esignal", "SoundFont", "Gravis Ultrasound patch", "Comdisco SPW signal",
    "Goldwave sample", "SRFS", "MIDI sample dump", "DiamondWare", "RealAudio", "CSRE adf", "SBStudioII",
    "Delusion", "Farandole", "Sample dump", "Ultratracker", "Sy-85", "TX-16", "Digiplayer ST3", "Covox V8",
    "Digitracker SPL", "AVI", "OMF", "Quicktime", "asf", "Sy-99", "Kurzweil 2000", "AIFF", "Ensoniq Paris",
    "CSL", "snack SMP", "Portable Voice Format",
};
static_assert(sizeof header_type_names / sizeof header_type_names[0] == mus_header_type_count);
}  // namespace

const char* mus_header_type_name(int code) {
  if (code < 0 || code >= mus_header_type_count) return "unknown";
  return header_type_names[code];
}
