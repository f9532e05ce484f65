// The reader factories: GetFileInfo, CreateReader, CreateReaderForFormat, and
// the reader class each provider makes.
#include <cstring>
#include <new>

#include "providers/aiff_aifc_provider.h"
#include "providers/header_type_provider.h"
#include "providers/provider_base.h"
#include "streams/aiff_aifc_reader.h"
#include "streams/header_type_reader.h"
#include "streams/module_reader_stream.h"

ResultCode ProviderBase::GetFileInfo(const char* path, FormatRecord* record, FileInfoRecord* info) {
  if (path == nullptr || record == nullptr || info == nullptr) return ResultInvalidArgument;
  ModuleReaderStream* reader = makeReader();
  if (reader == nullptr) return ResultFailed;
  if (reader->OpenToDescribe(path) != ResultOk) {
    delete reader;
    return ResultFailed;
  }
  FormatRecordBody body{};
  reader->DescribeFile(&body, info);  // cannot fail on an open reader
  record->providerId = GetId();
  std::memcpy(reinterpret_cast<unsigned char*>(record) + sizeof record->providerId, &body, sizeof body);
  delete reader;  // closes the file
  return ResultOk;
}

ModuleReaderStream* ProviderBase::makeFormattedReader(const FormatRecord* record, const WAVEFORMATEX* wanted,
                                                      ResultCode& result) {
  result = ResultFailed;
  ModuleReaderStream* reader = makeReader();
  if (reader == nullptr) return nullptr;
  if (!reader->SetFormat(record, wanted)) {
    delete reader;
    return nullptr;
  }
  result = ResultOk;
  return reader;
}

ResultCode ProviderBase::CreateReader(const FormatRecord* record, ReaderStream** reader) {
  if (record == nullptr || reader == nullptr) return ResultInvalidArgument;
  if (record->providerId != GetId()) return ResultFailed;
  ResultCode result;
  ReaderStream* made = makeFormattedReader(record, nullptr, result);
  if (made != nullptr) *reader = made;
  return result;
}

ResultCode ProviderBase::CreateReaderForFormat(const FormatRecord* record, const WAVEFORMATEX* wanted,
                                               ReaderStream** reader) {
  if (record == nullptr || reader == nullptr) return ResultInvalidArgument;
  if (record->providerId != GetId()) return ResultFailed;
  if (wanted == nullptr || !is_plain_sample_format(*wanted)) return ResultInvalidArgument;
  ResultCode result;
  ReaderStream* made = makeFormattedReader(record, wanted, result);
  if (made != nullptr) *reader = made;
  return result;
}

// Null when the reader cannot be allocated; the factories then answer ResultFailed.
ModuleReaderStream* AiffAifcProvider::makeReader() { return new (std::nothrow) AiffAifcReader(); }

ModuleReaderStream* HeaderTypeProvider::makeReader() {
  return new (std::nothrow) HeaderTypeReader(headerType);
}
