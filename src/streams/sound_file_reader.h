// SoundFileReader: the one implementation behind both reader classes. A
// reader opens a file through the sound-file layer and delivers it as
// interleaved PCM of the shape the host asked for (16-bit unless asked
// otherwise); the classes differ only in the header types they accept and the
// provider identifier in their records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "io/data_format.h"
#include "io/decoded_stream.h"
#include "streams/host_sample_shape.h"
#include "streams/module_reader_stream.h"

struct SoundFileEntry;

class SoundFileReader : public ModuleReaderStream {
 public:
  SoundFileReader() = default;
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;
  ~SoundFileReader() override;

  ResultCode Open(const char* path) final;
  ResultCode Close() final;
  ResultCode GetSampleCount(std::int32_t* samples) final;
  ResultCode GetDuration(std::int32_t* durationMs) final;
  ResultCode Read(void* buffer, std::uint32_t bytes, std::uint32_t* bytesRead) final;
  ResultCode GetPosition(double* fraction) final;
  ResultCode SetPosition(double fraction) final;
  ResultCode GetWaveFormat(WAVEFORMATEX* format) final;
  ResultCode GetFormatRecord(FormatRecord* record) final;
  ResultCode GetFileDetails(FileDetailsRecord* details) final;
  ResultCode GetCues(FileCuesRecord* cues) final;

  bool SetFormat(const FormatRecord* record, const WAVEFORMATEX* wanted) final;
  bool DescribeFile(FormatRecordBody* body, FileInfoRecord* info) final;
  ResultCode OpenToDescribe(const char* path) final;

 protected:
  // Whether a file of this header type can be opened by this class.
  virtual bool acceptsHeaderType(int headerType) const = 0;
  // The identifier of the provider whose reader this is.
  virtual std::uint32_t providerId() const = 0;

 private:
  // The file's facts, taken from the sound-file table after the open; false
  // for a file this reader does not deliver.
  bool takeFileFacts(const char* path, const SoundFileEntry& facts);
  // Open and OpenToDescribe: the descriptor `opened` gave, with its facts.
  ResultCode openWith(const char* path, int (*opened)(const char*, SoundFileEntry*));
  // The sample count GetSampleCount states, or none (after a report) for a
  // file that holds more samples than it can state.
  static std::optional<std::int32_t> interfaceSampleCount(const char* path, const SoundFileEntry& facts);
  // Reads up to `frames` frames into `out`; the frames delivered, or -1.
  std::int64_t readFrames(unsigned char* out, std::int64_t frames);
  void closeDescriptor();
  // The stream's own transfer buffer, made on the first Read and kept until
  // Close, so that no Read allocates; false when it cannot be had.
  bool haveTransferBuffer();
  void releaseTransferBuffer();
  // sampleCount rounded down to whole frames: what the stream can deliver.
  std::int32_t wholeFrameSamples() const;

  bool isOpen = false;
  // The samples the host asked for (SetFormat), kept apart from the file's
  // facts; Open builds waveFormat from both.
  HostSampleShape shape;
  WAVEFORMATEX waveFormat{};
  std::int32_t dataFormat = 0;
  int descriptor = 0;
  std::int32_t sampleCount = 0;
  std::int32_t durationMs = 0;
  std::int32_t position = 0;    // samples, all channels; always on a frame boundary
  std::int32_t fileLength = 0;  // saturated at 2^31 - 1
  std::int64_t dataLocation = 0;
  unsigned char* transferBuffer = nullptr;  // mus_io_buffer_bytes, or null
  // For GetFileDetails: where the header's comment lies (read on demand
  // through the open descriptor, so that it belongs to the file the facts
  // came from), the samples of the header's claim the file holds, and
  // whether the file's writer left it unfinished.
  int commentStart = 0;
  int commentEnd = 0;
  std::int64_t presentSamples = 0;
  bool unfinished = false;
  // A file of 32-bit integer words at full scale (read as such).
  bool fullScaleWords = false;
  // Compressed sound: its decoder and the frames it has delivered; not open
  // for the formats the sample reader converts.
  DecodedStream decoded;
};
