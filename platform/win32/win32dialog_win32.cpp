#include "zelplat/win32dialog.h"

#include "zelplat/dynlib.h"

namespace zelplat {

HMODULE OwnModule() {
  // The platform layer is a static library: it lies in the module of its caller.
  static const char kMark = 0;
  HMODULE module = nullptr;
  (void)GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           &kMark, &module);
  return module;
}

INT_PTR RunEmptyModalDialog(HMODULE module, HWND owner, DLGPROC procedure, LPARAM param) {
  // No menu, the dialog class, no title; the size is the procedure's.
  struct alignas(4) Template {
    DLGTEMPLATE dialog;
    WORD menu, window_class, title;
  } dialog_template{};
  dialog_template.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  dialog_template.dialog.cx = 100;
  dialog_template.dialog.cy = 100;
  return DialogBoxIndirectParamA(module, &dialog_template.dialog, owner, procedure, param);
}

void SizeAndCentre(HWND dialog, int client_width, int client_height) {
  RECT rect = {0, 0, client_width, client_height};
  (void)AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  (void)SystemParametersInfoA(SPI_GETWORKAREA, 0U, &work, 0U);
  (void)SetWindowPos(dialog, nullptr, work.left + ((work.right - work.left) - width) / 2,
                     work.top + ((work.bottom - work.top) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

const CommonControls *LoadCommonControls() {
  static const CommonControls *const controls = []() -> const CommonControls * {
    DynamicLibrary *const library = new DynamicLibrary;  // never unloaded
    if (!library->Load("comctl32.dll")) {
      delete library;
      return nullptr;
    }
    CommonControls *const found = new CommonControls;
    found->init = library->Find<decltype(&InitCommonControlsEx)>("InitCommonControlsEx");
    found->set_subclass = library->Find<decltype(&SetWindowSubclass)>("SetWindowSubclass");
    found->remove_subclass = library->Find<decltype(&RemoveWindowSubclass)>("RemoveWindowSubclass");
    found->def_subclass_proc = library->Find<decltype(&DefSubclassProc)>("DefSubclassProc");
    const bool complete = (found->init != nullptr) && (found->set_subclass != nullptr) &&
                          (found->remove_subclass != nullptr) && (found->def_subclass_proc != nullptr);
    return complete ? found : nullptr;
  }();
  return controls;
}

}  // namespace zelplat
