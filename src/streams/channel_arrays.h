// The channel arrays a stream hands the sample layer: `chans` pointers into
// one zero-filled block of chans x frames internal samples, allocated through
// mus_calloc (so a refused allocation shows as !ok()) and released when the
// holder goes.
#pragma once

#include <cstddef>

#include "errors/alloc.h"
#include "io/data_format.h"

class ChannelArrays {
 public:
  ChannelArrays(int chans, std::size_t frames) {
    auto count = static_cast<std::size_t>(chans);
    pointers_ = static_cast<mus_sample_t**>(mus_calloc(count, sizeof(mus_sample_t*)));
    samples_ = static_cast<mus_sample_t*>(mus_calloc(count * frames, sizeof(mus_sample_t)));
    if (pointers_ == nullptr || samples_ == nullptr) return;
    for (std::size_t k = 0; k < count; ++k) pointers_[k] = samples_ + k * frames;
  }
  ~ChannelArrays() {
    mus_free(samples_);
    mus_free(pointers_);
  }
  ChannelArrays(const ChannelArrays&) = delete;
  ChannelArrays& operator=(const ChannelArrays&) = delete;

  bool ok() const { return pointers_ != nullptr && samples_ != nullptr; }
  mus_sample_t** pointers() const { return pointers_; }

 private:
  mus_sample_t** pointers_ = nullptr;
  mus_sample_t* samples_ = nullptr;
};
