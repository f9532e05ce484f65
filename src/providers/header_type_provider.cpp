#include "providers/header_type_provider.h"

#include <new>

#include "providers/codec_tables.h"
#include "streams/header_types.h"

HeaderTypeProvider::HeaderTypeProvider(const std::int32_t* codecTable, std::int32_t codecTableCount,
                                       std::int32_t typeCode, const char* fileExtension, const char* name)
    : codecs(codecTable),
      codecCount(codecTableCount),
      headerType(typeCode),
      extension(fileExtension),
      providerName(name) {}

ProviderFacts HeaderTypeProvider::facts() const {
  const char* name = providerName != nullptr ? providerName : "";
  return ProviderFacts{
      HeaderTypeProviderIdBase + static_cast<std::uint32_t>(headerType),
      name,
      name,
      extension != nullptr ? extension : "",
      codecs,
      codecCount,
  };
}

std::uint32_t HeaderTypeProvider::GetId() { return facts().providerId; }

ResultCode HeaderTypeProvider::GetName(char* text, std::uint32_t size) {
  return copy_provider_name(facts().name, text, size);
}

ResultCode HeaderTypeProvider::DescribeFormat(const FormatRecord* record, char* text, std::uint32_t size,
                                              std::uint32_t* rate, std::uint32_t* secondRate,
                                              std::int32_t* channelIndex) {
  return describe_format(facts(), record, text, size, rate, secondRate, channelIndex);
}

ResultCode HeaderTypeProvider::EnumerateFormats(const WAVEFORMATEX* filter, EnumerateCallback callback,
                                                CallbackUser user) {
  return enumerate_formats(facts(), filter, callback, user);
}

ResultCode HeaderTypeProvider::GetExtensionInfo(std::uint32_t index, ExtensionInfo* info) {
  return fill_extension_info(facts(), index, info);
}

ResultCode HeaderTypeProvider::CreateAuxiliaryObject(AuxiliaryObject**) { return ResultFailed; }

HeaderTypeProvider* make_sun_provider() {
  return new (std::nothrow) HeaderTypeProvider(SunCodecs, SunCodecCount, SunHeaderType, "au", "Sun");
}

HeaderTypeProvider* make_ircam_provider() {
  return new (std::nothrow) HeaderTypeProvider(IrcamCodecs, IrcamCodecCount, IrcamHeaderType, "irc", "IRCAM");
}

HeaderTypeProvider* make_nist_provider() {
  return new (std::nothrow) HeaderTypeProvider(NistCodecs, NistCodecCount, NistHeaderType, "nist", "NIST");
}
