// HeaderTypeProvider: one provider class for the Sun/NeXT, IRCAM and NIST
// families, each instance parameterised by a header type, a codec table, an
// extension and a name. The table and texts are static; the provider does not
// own them.
#pragma once

#include <cstdint>

#include "providers/format_operations.h"
#include "providers/provider_base.h"

class HeaderTypeProvider final : public ProviderBase {
 public:
  // Stored as given: (`codecs`, `codecCount`, `headerType`, `extension`, `providerName`).
  HeaderTypeProvider(const std::int32_t* codecTable, std::int32_t codecTableCount, std::int32_t typeCode,
                     const char* fileExtension, const char* name);

  // 0x11130000 + the header type code.
  std::uint32_t GetId() override;
  ResultCode GetName(char* text, std::uint32_t size) override;
  ResultCode DescribeFormat(const FormatRecord* record, char* text, std::uint32_t size, std::uint32_t* rate,
                            std::uint32_t* secondRate, std::int32_t* channelIndex) override;
  ResultCode EnumerateFormats(const WAVEFORMATEX* filter, EnumerateCallback callback,
                              CallbackUser user) override;
  ResultCode GetExtensionInfo(std::uint32_t index, ExtensionInfo* info) override;
  // These providers offer no auxiliary object: ResultFailed, `object` untouched.
  ResultCode CreateAuxiliaryObject(AuxiliaryObject** object) override;

 protected:
  // HeaderTypeReader for `headerType`: accepts only files of that type.
  ModuleReaderStream* makeReader() override;
  // HeaderTypeWriter (`headerType`, `extension`, `providerName`).
  WriterStream* makeWriter() override;

 private:
  ProviderFacts facts() const;

  const std::int32_t* codecs;
  std::int32_t codecCount;
  std::int32_t headerType;
  const char* extension;
  const char* providerName;
};

// The three instances of the registry.
HeaderTypeProvider* make_sun_provider();
HeaderTypeProvider* make_ircam_provider();
HeaderTypeProvider* make_nist_provider();
