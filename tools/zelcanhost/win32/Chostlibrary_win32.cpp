// Windows back end of the host's library access: LoadLibraryA/GetProcAddress and the
// thread's message loop (the library's timer window gets its WM_TIMER from it).
#include <windows.h>

#include "Chostlibrary.h"

C_HostLibrary::~C_HostLibrary() { Unload(); }

// Any library already loaded is released first, so a failed Load leaves the object with none.
bool C_HostLibrary::Load(const std::string &orc_Path, std::string &orc_Error) {
  Unload();
  const HMODULE pt_Module = LoadLibraryA(orc_Path.c_str());
  if (pt_Module == nullptr) {
    const DWORD u32_Code = GetLastError();
    char acn_Text[512] = {0};
    // The system text for the error code is written into at most 511 bytes, so a terminating zero
    // remains; a length of 0 leaves the reason empty.
    const DWORD u32_Length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                            u32_Code, 0, acn_Text, sizeof(acn_Text) - 1U, nullptr);
    std::string c_Reason(acn_Text, u32_Length);
    // The trailing line break and spaces are cut off, so the message reads as error <code>: <text>
    // on one line, or as error <code> alone when there is no text.
    while (!c_Reason.empty() && ((c_Reason.back() == '\r') || (c_Reason.back() == '\n') || (c_Reason.back() == ' '))) {
      c_Reason.pop_back();
    }
    orc_Error = "error " + std::to_string(u32_Code) + (c_Reason.empty() ? std::string() : (": " + c_Reason));
    return false;
  }
  // No pump symbol is looked up here; DispatchMessages works on the thread's message queue
  // instead.
  mpv_Handle = reinterpret_cast<void *>(pt_Module);
  return true;
}

void C_HostLibrary::Unload() {
  if (mpv_Handle != nullptr) {
    (void)FreeLibrary(reinterpret_cast<HMODULE>(mpv_Handle));
    mpv_Handle = nullptr;
  }
}

void *C_HostLibrary::Symbol(const char *opcn_Name) const {
  if (mpv_Handle == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(mpv_Handle), opcn_Name));
}

void C_HostLibrary::DispatchMessages() {
  MSG t_Msg;
  // Removes and dispatches every message already queued for this thread, then returns without
  // waiting for more.
  while (PeekMessageA(&t_Msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
    (void)TranslateMessage(&t_Msg);
    (void)DispatchMessageA(&t_Msg);
  }
}

void C_HostLibrary::SleepMs(std::uint32_t ou32_Ms) { Sleep(ou32_Ms); }

std::uint64_t C_HostLibrary::TickMs() { return GetTickCount64(); }
