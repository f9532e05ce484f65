// Module entry glue. On Windows the loader calls DllMain; on Linux the shared
// library's constructor and destructor stand for process attach and detach.
// Both lead to the same attach and detach work.
#include "plugin/module.h"

#ifdef _WIN32
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      module_process_attach(instance);
      break;
    case DLL_PROCESS_DETACH:
      module_process_detach();
      module_unload();
      break;
    case DLL_THREAD_DETACH:
      module_thread_detach();
      break;
    default:  // thread attach needs nothing
      break;
  }
  return TRUE;
}
#else
#include <dlfcn.h>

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
#endif
