#include "plugin/module.h"

// Interim frame: the registry arrives with the providers.
namespace {
void* saved_instance = nullptr;
}

void module_process_attach(void* instance) { saved_instance = instance; }
void module_process_detach() {}
void module_unload() {}
void* module_instance() { return saved_instance; }

std::uint32_t GetProviderCount() { return 0; }
StreamProvider* GetProvider(std::uint32_t) { return nullptr; }
