// Converters between the stored samples of one data format and the internal
// sample (full scale 2^23). A transfer picks its converter once, from the data
// format, and runs it over a whole chunk of one channel: samples lie
// `stride_bytes` apart in the byte buffer (the frame size) and next to each
// other in the channel's array.
#pragma once

#include <cstddef>

#include "io/data_format.h"

using mus_sample_decoder_t = void (*)(const unsigned char* bytes, std::size_t stride_bytes,
                                      mus_sample_t* samples, int count);
using mus_sample_encoder_t = void (*)(const mus_sample_t* samples, int count, unsigned char* bytes,
                                      std::size_t stride_bytes);

// The converters of a data format, or null for codes outside 1 to 18.
mus_sample_decoder_t mus_sample_decoder(int data_format);
mus_sample_encoder_t mus_sample_encoder(int data_format);
