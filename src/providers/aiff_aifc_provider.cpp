#include "providers/aiff_aifc_provider.h"

#include <new>

#include "providers/auxiliary_object.h"
#include "providers/codec_tables.h"
#include "providers/format_operations.h"

namespace {

// The name is written with a slash; the description, and the prefix of every
// format text, with a backslash.
constexpr ProviderFacts AiffAifcFacts = {
    AiffAifcProviderId, "AIFF/AIFC", "AIFF\\AIFC", "aif", AiffCodecs, AiffCodecCount,
};

}  // namespace

std::uint32_t AiffAifcProvider::GetId() { return AiffAifcFacts.providerId; }

ResultCode AiffAifcProvider::GetName(char* text, std::uint32_t size) {
  return copy_provider_name(AiffAifcFacts.name, text, size);
}

ResultCode AiffAifcProvider::DescribeFormat(const FormatRecord* record, char* text, std::uint32_t size,
                                            std::uint32_t* rate, std::uint32_t* secondRate,
                                            std::int32_t* channelIndex) {
  return describe_format(AiffAifcFacts, record, text, size, rate, secondRate, channelIndex);
}

ResultCode AiffAifcProvider::EnumerateFormats(const WAVEFORMATEX* filter, EnumerateCallback callback,
                                              CallbackUser user) {
  return enumerate_formats(AiffAifcFacts, filter, callback, user);
}

ResultCode AiffAifcProvider::GetExtensionInfo(std::uint32_t index, ExtensionInfo* info) {
  return fill_extension_info(AiffAifcFacts, index, info);
}

ResultCode AiffAifcProvider::CreateAuxiliaryObject(AuxiliaryObject** object) {
  if (object == nullptr) return ResultInvalidArgument;
  AuxiliaryObject* made = new (std::nothrow) EmptyAuxiliaryObject();
  if (made == nullptr) return ResultFailed;
  *object = made;
  return ResultOk;
}
