// Windows library entry point.
#include <windows.h>

#include "driver/dllentry/Zeltcpentry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE opc_Instance, DWORD ou32_Reason, LPVOID opv_Reserved) {
  switch (ou32_Reason) {
    case DLL_PROCESS_ATTACH: return ZeltcpAttach(opc_Instance) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
      // A non-null reserved pointer: the process is ending.
      ZeltcpDetach(opv_Reserved != nullptr);
      return TRUE;
    default: return TRUE;
  }
}
