// NIST header: a fixed set of text fields, padded with zeros to 1024 bytes.
#include <cstdio>

#include "headers/headers.h"
#include "headers/writer_formats.h"
#include "headers/writers_staging.h"

namespace {
constexpr int nist_header_bytes = 1024;

// Only the big-endian integer formats are marked "10"; one-byte samples have
// no byte order and are marked "1", as other programs expect of them; every
// other format, floating point included, is written as "01".
const char* nist_byte_order(int data_format) {
  if (mus_data_format_bytes_per_sample(data_format) == 1) return "-s1 1";
  return data_format == mus_bshort || data_format == mus_b24int || data_format == mus_bint ? "-s2 10"
                                                                                           : "-s2 01";
}
// One-byte samples name their coding, so that other programs do not take
// mu-law for linear samples; our reader takes one-byte samples without the
// field for mu-law.
const char* nist_sample_coding(int data_format) {
  switch (data_format) {
    case mus_byte:
      return "sample_coding -s3 pcm\n";
    case mus_mulaw:
      return "sample_coding -s4 ulaw\n";
    case mus_alaw:
      return "sample_coding -s4 alaw\n";
    default:
      return "";
  }
}
}  // namespace

// The header names a sample only by its width, a byte order and, for one
// byte, its coding: these are the formats that read back as themselves.
// Floating point, unsigned and normalized samples would read back as other
// integers.
constexpr int nist_formats[] = {mus_byte,   mus_mulaw,  mus_alaw, mus_bshort, mus_lshort,
                                mus_b24int, mus_l24int, mus_bint, mus_lint};

bool nist_writes(int data_format) {
  for (int format : nist_formats)
    if (format == data_format) return true;
  return false;
}

int write_nist_header(int descriptor, int srate, int chans, int data_size, int data_format) {
  if (!nist_writes(data_format)) return report_unwritable_format(mus_nist, data_format);
  if (!check_header_data_bytes(mus_nist, nist_header_bytes, data_size)) return -1;
  int bytes_per_sample = mus_data_format_bytes_per_sample(data_format);
  // sample_count counts the samples of all channels together.
  char text[nist_header_bytes];
  int length =
      std::snprintf(text, sizeof text,
                    "NIST_1A\n   1024\nchannel_count -i %d\nsample_rate -i %d\nsample_n_bytes -i %d\n"
                    "sample_byte_format %s\nsample_sig_bits -i %d\nsample_count -i %d\n%send_head\n",
                    chans, srate, bytes_per_sample, nist_byte_order(data_format), bytes_per_sample * 8,
                    data_size / bytes_per_sample, nist_sample_coding(data_format));
  HeaderStager out(descriptor);
  if (!out.ready()) return -1;
  out.bytes(reinterpret_cast<const unsigned char*>(text), length);
  out.zeros(nist_header_bytes - length);
  if (!out.finish()) return -1;
  header_state().data_location = nist_header_bytes;
  return 0;
}
