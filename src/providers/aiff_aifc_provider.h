// AiffAifcProvider: the module's main provider. Reads AIFF and AIFC files,
// writes AIFC files in any of the AIFC writer's data formats. No data members:
// everything it uses is constant.
#pragma once

#include "providers/provider_base.h"

class AiffAifcProvider final : public ProviderBase {
 public:
  std::uint32_t GetId() override;
  ResultCode GetName(char* text, std::uint32_t size) override;
  ResultCode DescribeFormat(const FormatRecord* record, char* text, std::uint32_t size, std::uint32_t* rate,
                            std::uint32_t* secondRate, std::int32_t* channelIndex) override;
  ResultCode EnumerateFormats(const WAVEFORMATEX* filter, EnumerateCallback callback,
                              CallbackUser user) override;
  ResultCode GetExtensionInfo(std::uint32_t index, ExtensionInfo* info) override;
  ResultCode CreateAuxiliaryObject(AuxiliaryObject** object) override;

 protected:
  // AiffAifcReader: accepts AIFC and AIFF files.
  ModuleReaderStream* makeReader() override;
  // AiffAifcWriter: always writes an AIFC header.
  WriterStream* makeWriter() override;
};
