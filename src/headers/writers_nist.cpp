// NIST header: a fixed set of text fields, padded with zeros to 1024 bytes.
#include <cstdio>

#include "headers/headers.h"
#include "headers/writers_staging.h"

namespace {
constexpr int nist_header_bytes = 1024;

// Only the big-endian integer formats are marked "10"; every other format,
// floating point included, is written as "01".
const char* nist_byte_order(int data_format) {
  return data_format == mus_bshort || data_format == mus_b24int || data_format == mus_bint ? "10" : "01";
}
}  // namespace

int write_nist_header(int descriptor, int srate, int chans, int data_size, int data_format) {
  if (!check_header_data_bytes(mus_nist, nist_header_bytes, data_size)) return -1;
  int bytes_per_sample = mus_data_format_bytes_per_sample(data_format);
  // sample_count counts the samples of all channels together.
  char text[nist_header_bytes];
  int length =
      std::snprintf(text, sizeof text,
                    "NIST_1A\n   1024\nchannel_count -i %d\nsample_rate -i %d\nsample_n_bytes -i %d\n"
                    "sample_byte_format -s2 %s\nsample_sig_bits -i %d\nsample_count -i %d\nend_head\n",
                    chans, srate, bytes_per_sample, nist_byte_order(data_format), bytes_per_sample * 8,
                    data_size / bytes_per_sample);
  HeaderStager out(descriptor);
  if (!out.ready()) return -1;
  out.bytes(reinterpret_cast<const unsigned char*>(text), length);
  out.zeros(nist_header_bytes - length);
  if (!out.finish()) return -1;
  header_state().data_location = nist_header_bytes;
  return 0;
}
