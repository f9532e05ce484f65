// The ProviderRegistry: the module-wide, ordered list of the providers the
// host can fetch by index. It owns the providers. It has no storage until the
// first provider is appended; clearing destroys the providers and keeps the
// storage; releasing frees the storage too.
#pragma once

#include <cstddef>
#include <cstdint>

class StreamProvider;

// Makes one provider, or answers null when it cannot be allocated.
using ProviderMaker = StreamProvider* (*)();

// The four providers in registry order: AIFF/AIFC, Sun, IRCAM, NIST.
extern const ProviderMaker StandardProviderMakers[4];

// Appends each provider made, in order. A maker that answers null adds
// nothing, so the count only covers real providers and no index below it is
// ever null.
void registry_fill(const ProviderMaker* makers, std::size_t count);
// Appends one provider and takes ownership; a provider that cannot be stored is
// destroyed. Null is ignored.
void registry_append(StreamProvider* provider);
// Destroys every provider, first to last, and empties the list; the storage stays.
void registry_clear();
// Releases the storage (after registry_clear).
void registry_release();

std::uint32_t registry_count();
// The provider at `index`, or null for `index` >= registry_count().
StreamProvider* registry_at(std::uint32_t index);
// Slots of storage held (0 before the first append and after release).
std::size_t registry_capacity();
