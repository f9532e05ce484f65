// Module entry on Windows: the loader calls DllMain. Process attach saves the
// instance handle (the dialog templates are found through it) and builds the
// registry; process detach destroys the providers and releases the registry.
// Thread notifications need nothing: a thread's storage in the library is
// given back through the platform's thread slot when the thread ends.
#include <windows.h>

#include "plugin/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      module_process_attach(instance);
      break;
    case DLL_PROCESS_DETACH:
      module_process_detach();
      module_unload();
      break;
    default:  // thread attach and detach
      break;
  }
  return TRUE;
}
