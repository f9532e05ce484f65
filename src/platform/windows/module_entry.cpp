// Module entry on Windows: the loader calls DllMain. Process attach saves the
// instance handle (the dialog templates are found through it) and builds the
// registry; process detach destroys the providers and releases the registry;
// thread detach gives back what the ending thread holds in the library.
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
    case DLL_THREAD_DETACH:
      module_thread_detach();
      break;
    default:  // thread attach needs nothing
      break;
  }
  return TRUE;
}
