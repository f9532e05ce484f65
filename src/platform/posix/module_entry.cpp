// Module entry on Linux: the shared library's constructor and destructor stand
// for process attach and detach, and lead to the same work as on Windows.
#include "plugin/module.h"

namespace {
// The instance handle on Linux: the address of something inside the module,
// from which dladdr finds the module's file.
char module_anchor;

__attribute__((constructor)) void on_load() { module_process_attach(&module_anchor); }
__attribute__((destructor)) void on_unload() {
  module_process_detach();
  module_unload();
}
}  // namespace
