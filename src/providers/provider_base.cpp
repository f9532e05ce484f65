#include "providers/provider_base.h"

#include <cstring>

#include "io/data_format.h"
#include "providers/config_dialog.h"
#include "sfplug/reader_stream.h"
#include "sfplug/writer_stream.h"

namespace {
void destroy(ReaderStream* reader) { reader->Destroy(ReaderFreesMemory); }
void destroy(WriterStream* writer) { writer->Destroy(WriterFreesMemory); }

// Destroying a reader or a writer: closed first (a stream never opened
// answers ResultNotOpen, which is harmless), then deleted.
template <class Stream>
ResultCode close_and_delete(Stream* stream) {
  if (stream == nullptr) return ResultInvalidArgument;
  stream->Close();
  destroy(stream);
  return ResultOk;
}

ConfigDialogSource dialogSource;
}  // namespace

void set_config_dialog_source(const ConfigDialogSource& source) { dialogSource = source; }

ResultCode ProviderBase::DestroyWriter(WriterStream* writer) { return close_and_delete(writer); }

ResultCode ProviderBase::MakeFormatRecord(const WAVEFORMATEX* pcm, FormatRecord* record) {
  if (pcm == nullptr || record == nullptr || !is_plain_pcm(*pcm)) return ResultInvalidArgument;
  record->providerId = GetId();
  std::memcpy(&record->waveFormat, pcm, sizeof(WAVEFORMATEX));
  // Every provider proposes mu-law for a bare PCM format; the padding keeps
  // whatever the caller had there.
  record->dataFormat = mus_mulaw;
  return ResultOk;
}

// The same dialog whichever provider is asked; the wanted rate and channel
// count arrive as 32-bit values in which 0xFFFFFFFF (-1) means "any".
ResultCode ProviderBase::ShowConfigDialog(WindowHandle hostWindow, WindowHandle* pageWindow,
                                          const WAVEFORMATEX* source, std::uint32_t wantedRate,
                                          std::uint32_t wantedChannels, ConfigCallback callback,
                                          CallbackUser user) {
  return show_config_dialog(dialogSource, hostWindow, pageWindow, source,
                            static_cast<std::int32_t>(wantedRate), static_cast<std::int32_t>(wantedChannels),
                            callback, user);
}

ResultCode ProviderBase::DestroyReader(ReaderStream* reader) { return close_and_delete(reader); }

std::uint32_t ProviderBase::GetExtensionCount() { return 1; }
