// ModuleReaderStream: a ReaderStream as this module's providers make it. It
// adds to the host's slots the two members that the reader factories use
// before a reader is handed out; the host never calls them (they follow its
// slots, so the host's view of the object is unchanged).
#pragma once

#include <cstddef>
#include <cstdint>

#include "sfplug/reader_stream.h"
#include "sfplug/records.h"
#include "sfplug/waveformat.h"

// The 24 bytes of a FormatRecord behind its providerId. A reader stream
// describes its file into one; the provider puts its own identifier in front.
struct FormatRecordBody {
  WAVEFORMATEX waveFormat;
  std::uint8_t padding[2];
  std::int32_t dataFormat;
};
static_assert(sizeof(FormatRecordBody) == sizeof(FormatRecord) - 4);
static_assert(offsetof(FormatRecordBody, waveFormat) + 4 == offsetof(FormatRecord, waveFormat));
static_assert(offsetof(FormatRecordBody, dataFormat) + 4 == offsetof(FormatRecord, dataFormat));

class ModuleReaderStream : public ReaderStream {
 public:
  // Virtual here (the interface's destructor is not), so its slots follow the
  // host's in the table.
  virtual ~ModuleReaderStream() = default;

  // Slot 9. Runs the destructor and, with ReaderFreesMemory, frees the object.
  void* Destroy(std::uint32_t flags) override {
    if ((flags & ReaderFreesMemory) != 0) {
      delete this;
    } else {
      this->~ModuleReaderStream();
    }
    return this;
  }

  // Copies the record's waveFormat and dataFormat into the reader. With a
  // `wanted` format, true only when its first 16 bytes (all but cbSize) equal
  // the record's waveFormat; without one, always true.
  virtual bool SetFormat(const FormatRecord* record, const WAVEFORMATEX* wanted) = 0;

  // Describes the open file: `body` gets waveFormat and dataFormat, `info` the
  // duration, the length and six empty texts. False when not open or for a
  // null argument.
  virtual bool DescribeFile(FormatRecordBody* body, FileInfoRecord* info) = 0;

  // Opens `path` as Open does (the same checks, refusals and reports) for
  // DescribeFile alone, without making the file ready to be read: only
  // DescribeFile, Close and the reader's end may follow.
  virtual ResultCode OpenToDescribe(const char* path) = 0;
};
