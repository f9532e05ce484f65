#include "plugin/module.h"

#include "plugin/registry.h"
#include "providers/config_dialog.h"
#include "providers/provider_base.h"
#include "sound/sound.h"

namespace {
void* moduleInstance = nullptr;

// Its result is not examined: attach goes on, and the providers are
// registered, even when the sound-file layer cannot be initialised.
void initialize_library() { initialize_sound_layer(); }
}  // namespace

void module_process_attach_using(void* instance, const ProviderMaker* makers, std::size_t count) {
  moduleInstance = instance;
  initialize_library();
  registry_fill(makers, count);
  // The configuration dialog lists the registry's providers, not the exports.
  set_config_dialog_source(ConfigDialogSource{registry_count, registry_at, instance});
}

void module_process_attach(void* instance) {
  module_process_attach_using(instance, StandardProviderMakers,
                              sizeof StandardProviderMakers / sizeof StandardProviderMakers[0]);
}

// The providers go first, then every table and buffer of the library, so
// that an unload and a new load of the module leave nothing behind.
void module_process_detach() {
  registry_clear();
  release_sound_layer();
}

void module_unload() { registry_release(); }

void* module_instance() { return moduleInstance; }

std::uint32_t GetProviderCount() { return registry_count(); }

StreamProvider* GetProvider(std::uint32_t index) { return registry_at(index); }
