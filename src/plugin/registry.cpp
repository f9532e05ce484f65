#include "plugin/registry.h"

#include <cstdlib>
#include <new>

#include "providers/aiff_aifc_provider.h"
#include "providers/header_type_provider.h"

namespace {

// Plain data with constant initialisation: the registry must exist, empty,
// before any constructor of the module runs, and must not be torn down by a
// static destructor before process detach has emptied it.
struct Registry {
  StreamProvider** entries;
  std::uint32_t count;
  std::uint32_t capacity;
};
Registry registry = {nullptr, 0, 0};

bool ensure_room() {
  if (registry.count < registry.capacity) return true;
  std::uint32_t capacity = registry.capacity == 0 ? 4 : registry.capacity * 2;
  void* grown = std::realloc(registry.entries, capacity * sizeof(StreamProvider*));
  if (grown == nullptr) return false;
  registry.entries = static_cast<StreamProvider**>(grown);
  registry.capacity = capacity;
  return true;
}

StreamProvider* make_aiff_aifc_provider() { return new (std::nothrow) AiffAifcProvider(); }
StreamProvider* make_sun() { return make_sun_provider(); }
StreamProvider* make_ircam() { return make_ircam_provider(); }
StreamProvider* make_nist() { return make_nist_provider(); }

}  // namespace

const ProviderMaker StandardProviderMakers[4] = {make_aiff_aifc_provider, make_sun, make_ircam, make_nist};

void registry_append(StreamProvider* provider) {
  if (provider == nullptr) return;
  if (!ensure_room()) {
    delete provider;
    return;
  }
  registry.entries[registry.count++] = provider;
}

void registry_fill(const ProviderMaker* makers, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) registry_append(makers[i]());
}

void registry_clear() {
  for (std::uint32_t i = 0; i < registry.count; ++i) {
    delete registry.entries[i];
    registry.entries[i] = nullptr;
  }
  registry.count = 0;
}

void registry_release() {
  registry_clear();
  std::free(registry.entries);
  registry = {nullptr, 0, 0};
}

std::uint32_t registry_count() { return registry.count; }

StreamProvider* registry_at(std::uint32_t index) {
  return index < registry.count ? registry.entries[index] : nullptr;
}

std::size_t registry_capacity() { return registry.capacity; }
