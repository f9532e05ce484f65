#include "providers/provider_base.h"

#include <cstring>

#include "io/data_format.h"
#include "streams/reader_stream.h"
#include "streams/writer_stream.h"

ResultCode ProviderBase::DestroyWriter(WriterStream* writer) {
  if (writer == nullptr) return ResultInvalidArgument;
  writer->Close();  // a writer never opened answers ResultNotOpen, which is harmless
  delete writer;
  return ResultOk;
}

ResultCode ProviderBase::MakeFormatRecord(const WAVEFORMATEX* pcm, FormatRecord* record) {
  if (pcm == nullptr || record == nullptr || !is_plain_pcm(*pcm)) return ResultInvalidArgument;
  record->providerId = GetId();
  std::memcpy(&record->waveFormat, pcm, sizeof(WAVEFORMATEX));
  // Every provider proposes mu-law for a bare PCM format; the padding keeps
  // whatever the caller had there.
  record->dataFormat = mus_mulaw;
  return ResultOk;
}

ResultCode ProviderBase::ShowConfigDialog(WindowHandle, WindowHandle*, const WAVEFORMATEX*,
                                          std::uint32_t, std::uint32_t, ConfigCallback,
                                          CallbackUser) {
  return ResultFailed;  // no dialog in this build yet
}

ResultCode ProviderBase::DestroyReader(ReaderStream* reader) {
  if (reader == nullptr) return ResultInvalidArgument;
  reader->Close();  // a reader never opened answers ResultNotOpen, which is harmless
  delete reader;
  return ResultOk;
}

std::uint32_t ProviderBase::GetExtensionCount() { return 1; }
