// The format side that both provider classes share, parameterised by the
// provider's own facts: its identifier, texts and codec list.
#pragma once

#include <cstdint>

#include "sfplug/records.h"

struct ProviderFacts {
  std::uint32_t providerId;
  const char* name;         // GetName
  const char* description;  // prefix of DescribeFormat, ExtensionInfo description
  const char* extension;    // without the dot
  const std::int32_t* codecs;
  std::int32_t codecCount;  // 0 or negative: nothing is offered
};

// GetName: the name cut to size - 1 characters and the terminator.
ResultCode copy_provider_name(const char* name, char* text, std::uint32_t size);

// DescribeFormat: "<description> Mono|Stereo <rate><codec phrase>", cut to
// size - 1 characters and the terminator.
ResultCode describe_format(const ProviderFacts& facts, const FormatRecord* record, char* text,
                           std::uint32_t size, std::uint32_t* rate, std::uint32_t* secondRate,
                           std::int32_t* channelIndex);

// EnumerateFormats: one callback per codec with a filter, codecs × channel
// counts × standard rates without.
ResultCode enumerate_formats(const ProviderFacts& facts, const WAVEFORMATEX* filter,
                             EnumerateCallback callback, CallbackUser user);

// GetExtensionInfo: flags 3, the extension and the description.
ResultCode fill_extension_info(const ProviderFacts& facts, std::uint32_t index, ExtensionInfo* info);
