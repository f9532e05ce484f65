// The module's two exports, the only names it exports. A host either links
// against them or finds them by name at run time (dlopen/dlsym,
// LoadLibrary/GetProcAddress) and calls them through the pointer types below.
#pragma once

#include <cstdint>

class StreamProvider;

#ifndef SFPLUG_EXPORT
#define SFPLUG_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The number of providers the module offers (4 once it is attached).
SFPLUG_EXPORT std::uint32_t GetProviderCount();
// The provider at `index`, or null for an index at or above the count. The
// module owns it; it lives until the module is detached.
SFPLUG_EXPORT StreamProvider* GetProvider(std::uint32_t index);

using GetProviderCountFunction = std::uint32_t (*)();
using GetProviderFunction = StreamProvider* (*)(std::uint32_t index);
