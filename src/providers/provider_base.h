// ProviderBase: the operations that every provider performs the same way.
// Slots 6, 7, 8, 12 and 13 are identical for all providers; the reader and
// writer factories (slots 4, 5, 9, 10, 11) are written once here too and
// differ only in the stream class, which each provider supplies through
// makeReader and makeWriter.
#pragma once

#include "sfplug/stream_provider.h"

class ModuleReaderStream;
struct ConfigDialogSource;

// The providers and instance that every provider's configuration dialog
// lists and uses; the plug-in frame sets them at process attach. Until then
// the dialog lists no provider.
void set_config_dialog_source(const ConfigDialogSource& source);

class ProviderBase : public StreamProvider {
 public:
  ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  ResultCode CheckWriterFormat(const WAVEFORMATEX* pcm, const FormatRecord* record) override;
  ResultCode CreateWriter(const WAVEFORMATEX* pcm, const FormatRecord* record,
                          WriterStream** writer) override;
  ResultCode DestroyWriter(WriterStream* writer) override;
  ResultCode MakeFormatRecord(const WAVEFORMATEX* pcm, FormatRecord* record) override;
  ResultCode ShowConfigDialog(WindowHandle hostWindow, WindowHandle* pageWindow, const WAVEFORMATEX* source,
                              std::uint32_t wantedRate, std::uint32_t wantedChannels, ConfigCallback callback,
                              CallbackUser user) override;
  ResultCode GetFileInfo(const char* path, FormatRecord* record, FileInfoRecord* info) override;
  ResultCode CreateReaderForFormat(const FormatRecord* record, const WAVEFORMATEX* wanted,
                                   ReaderStream** reader) override;
  ResultCode CreateReader(const FormatRecord* record, ReaderStream** reader) override;
  ResultCode DestroyReader(ReaderStream* reader) override;
  std::uint32_t GetExtensionCount() override;

 protected:
  // A new, closed reader of this provider's reader class, owned by the
  // caller; null when none can be made (the factories then answer ResultFailed).
  virtual ModuleReaderStream* makeReader() = 0;
  // A new, closed writer of this provider's writer class; null as above.
  virtual WriterStream* makeWriter() = 0;

 private:
  // The writer of CheckWriterFormat and CreateWriter, after the PCM and
  // identity tests and SetFormat; null with the answer in `result` otherwise.
  WriterStream* makeFormattedWriter(const WAVEFORMATEX* pcm, const FormatRecord* record, ResultCode& result);
  // The reader of CreateReader and CreateReaderForFormat after SetFormat.
  ModuleReaderStream* makeFormattedReader(const FormatRecord* record, const WAVEFORMATEX* wanted,
                                          ResultCode& result);
};
