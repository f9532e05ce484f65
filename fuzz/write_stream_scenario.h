// One writer-stream scenario decoded from arbitrary bytes, shared by the fuzz
// target and its replay under CTest. The input picks the provider, the codec
// (any code, offered or not), the PCM format (channels, width, block
// alignment) and a sequence of writes of random sizes, with an occasional
// reopen or change of format on the way. After every Close that succeeds the
// file must hold exactly its header and the data size the writer reports.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sfplug/writer_stream.h"

namespace write_scenario {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }
  std::uint16_t word() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
  bool empty() const { return offset_ >= size_; }
  // Up to `count` of the remaining bytes, as the next block to write.
  std::vector<std::uint8_t> block(std::size_t count) {
    std::size_t take = count < size_ - offset_ ? count : size_ - offset_;
    std::vector<std::uint8_t> out(data_ + offset_, data_ + offset_ + take);
    offset_ += take;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

using fuzz_support::providers;

// Bytes before the first sample of the headers these writers lay out.
inline long header_bytes(std::uint32_t providerId) {
  switch (providerId) {
    case 0x11120000:
      return 114;
    case 0x11130000:
      return 28;
    default:
      return 1024;
  }
}

inline WAVEFORMATEX fuzzed_pcm(Input& input) {
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = input.byte() % 8 == 0 ? 3 : WAVE_FORMAT_PCM;
  pcm.nChannels = static_cast<std::uint16_t>(input.byte() % 4);
  pcm.nSamplesPerSec = static_cast<std::uint32_t>(input.word()) * (input.byte() % 4);
  pcm.wBitsPerSample = input.byte() % 2 == 0 ? 16 : 8;
  int bytes = pcm.wBitsPerSample == 16 ? 2 : 1;
  pcm.nBlockAlign =
      static_cast<std::uint16_t>(pcm.nChannels * bytes + (input.byte() % 4 == 0 ? input.byte() % 5 - 2 : 0));
  pcm.cbSize = 0;
  return pcm;
}

inline FormatRecord fuzzed_record(Input& input, StreamProvider& provider, const WAVEFORMATEX& pcm) {
  FormatRecord record{};
  provider.MakeFormatRecord(&pcm, &record);
  record.providerId = provider.GetId();
  record.dataFormat = input.byte() % 21;
  if (input.byte() % 16 == 0) record.waveFormat.nChannels = static_cast<std::uint16_t>(input.byte() % 3);
  return record;
}

// False when the closed file is not exactly its header and the data size.
inline bool closed_file_matches(WriterStream& writer, std::uint32_t providerId, const std::string& path) {
  std::int32_t data_bytes = 0;
  writer.GetDataSize(&data_bytes);
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return true;
  return status.st_size == header_bytes(providerId) + data_bytes;
}

// Runs the scenario of `data` on the file `path`. False when a writer broke
// a promise: a Write answered other than ResultNotOpen on a closed writer, or
// a finished file does not hold exactly its header and data.
inline bool run(const std::uint8_t* data, std::size_t size, const std::string& path) {
  Input input(data, size);
  StreamProvider& provider = *providers()[input.byte() % providers().size()];
  WAVEFORMATEX pcm = fuzzed_pcm(input);
  FormatRecord record = fuzzed_record(input, provider, pcm);
  provider.CheckWriterFormat(&pcm, &record);
  WriterStream* writer = nullptr;
  if (provider.CreateWriter(&pcm, &record, &writer) != ResultOk) return true;

  bool kept = true;
  auto close = [&] {
    if (writer->Close() == ResultOk) kept = closed_file_matches(*writer, provider.GetId(), path) && kept;
  };
  bool open = writer->Open(path.c_str()) == ResultOk;
  while (!input.empty()) {
    std::uint8_t action = input.byte();
    if (action < 200) {
      std::vector<std::uint8_t> block = input.block(input.word() % 4096);
      ResultCode result = writer->Write(block.data(), static_cast<std::uint32_t>(block.size()));
      if (!open && result != ResultNotOpen) kept = false;
    } else if (action < 230) {
      if (open) close();
      open = writer->Open(path.c_str()) == ResultOk;
    } else if (action < 245) {
      if (open) close();
      open = false;
    } else {
      WAVEFORMATEX other = fuzzed_pcm(input);
      FormatRecord again = fuzzed_record(input, provider, other);
      writer->SetFormat(&again, &other);
      open = false;
    }
    std::int32_t value = 0;
    writer->GetDataSize(&value);
    writer->GetDuration(&value);
  }
  if (open) close();
  provider.DestroyWriter(writer);
  return kept;
}

}  // namespace write_scenario
