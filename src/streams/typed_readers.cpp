// What sets the two reader classes apart: the header types they open and the
// identifier of their provider.
#include "headers/header_type.h"
#include "streams/aiff_aifc_reader.h"
#include "streams/header_type_reader.h"

bool AiffAifcReader::acceptsHeaderType(int headerType) const {
  return headerType == mus_aifc || headerType == mus_aiff;
}

std::uint32_t AiffAifcReader::providerId() const { return AiffAifcProviderId; }

bool HeaderTypeReader::acceptsHeaderType(int type) const { return type == headerType; }

std::uint32_t HeaderTypeReader::providerId() const {
  return HeaderTypeProviderIdBase + static_cast<std::uint32_t>(headerType);
}
