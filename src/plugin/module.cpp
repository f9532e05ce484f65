#include "plugin/module.h"

#include "errors/errors.h"
#include "headers/headers.h"
#include "plugin/registry.h"

namespace {
void* moduleInstance = nullptr;

void initialize_library() {
  // Until the sound-file table brings initialize_sound_layer: its two steps.
  // Their results are not examined; attach goes on regardless.
  mus_allocate_error_buffer();
  initialize_header_state();
}
}  // namespace

void module_process_attach_using(void* instance, const ProviderMaker* makers, std::size_t count) {
  moduleInstance = instance;
  initialize_library();
  registry_fill(makers, count);
}

void module_process_attach(void* instance) {
  module_process_attach_using(instance, StandardProviderMakers,
                              sizeof StandardProviderMakers / sizeof StandardProviderMakers[0]);
}

void module_process_detach() { registry_clear(); }

void module_unload() { registry_release(); }

void* module_instance() { return moduleInstance; }

std::uint32_t GetProviderCount() { return registry_count(); }

StreamProvider* GetProvider(std::uint32_t index) { return registry_at(index); }
