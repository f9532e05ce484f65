#include "headers/header_type.h"
#include "sfplug/records.h"
#include "streams/aiff_aifc_writer.h"
#include "streams/header_type_writer.h"

AiffAifcWriter::AiffAifcWriter() : SoundFileWriter(mus_aifc, AiffAifcProviderId, "aif", "AIFF\\AIFC") {}

HeaderTypeWriter::HeaderTypeWriter(std::int32_t headerType, const char* extension, const char* providerName)
    : SoundFileWriter(headerType, HeaderTypeProviderIdBase + static_cast<std::uint32_t>(headerType),
                      extension, providerName) {}
