// Library entry of zelcpc2: reads zelcpc2.ini at process attach; loading never fails.
#include <windows.h>

#include "../../zelcpc2.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    zelcpc2::OnProcessAttach();
  }
  return TRUE;
}
