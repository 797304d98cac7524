/*
 * Helpers for Win32 dialogs built without resources: they find the module this code is linked
 * into, run a modal dialog from an in-memory template, size and centre a dialog to a client area,
 * and scale pixels and the stock GUI font to a window's DPI. They also attach tooltip hints to
 * controls and load the comctl32 subclassing functions. The GetDpiForWindow pointer and the
 * CommonControls table are each resolved once, in function-local statics, and their libraries stay
 * loaded. A DialogScale owns a scaled font only while the window's DPI differs from the screen's.
 * Otherwise it hands out the stock font.
 */
#include "zelplat/win32dialog.h"

#include "zelplat/dynlib.h"

namespace zelplat {

// Asking for the module that contains the address of a static of this code gives the caller's
// module, with no added reference count to release; the result is null on failure.
HMODULE OwnModule() {
  // The platform layer is a static library: it lies in the module of its caller.
  static const char kMark = 0;
  HMODULE module = nullptr;
  (void)GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           &kMark, &module);
  return module;
}

// Value-initialisation leaves the control count and the three trailing words zero, and alignas(4)
// gives the DWORD alignment the template needs; the result is what EndDialog passed, or -1 on
// failure.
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

// The client size is grown by the frame and caption of the dialog's current styles, then centred
// in the work area, which falls back to the full screen; e.g. a work area 1920 wide and a window
// 400 wide puts the left edge at 760.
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

// MulDiv rounds to the nearest value: at kLayoutDpi pixels come back unchanged, and at twice that
// DPI they double.
int ScaleToDpi(int pixels, int dpi) { return MulDiv(pixels, dpi, kLayoutDpi); }

namespace {

// The screen's DPI: the one the stock GUI font is made for.
int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = (screen != nullptr) ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) {
    (void)ReleaseDC(nullptr, screen);
  }
  // A missing DC or a non-positive answer falls back to the layout DPI.
  return (dpi > 0) ? dpi : kLayoutDpi;
}

}  // namespace

int WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
  // The function pointer points into user32, so the library must stay loaded; systems without the
  // export leave it null.
  static const GetDpiForWindowFunction get_dpi_for_window = []() -> GetDpiForWindowFunction {
    DynamicLibrary *const library = new DynamicLibrary;  // never unloaded
    if (!library->Load("user32.dll")) {
      delete library;
      return nullptr;
    }
    return library->Find<GetDpiForWindowFunction>("GetDpiForWindow");
  }();
  const UINT dpi = (get_dpi_for_window != nullptr) ? get_dpi_for_window(window) : 0U;
  // GetDpiForWindow gives 0 for an invalid window, which also falls back to the screen's DPI.
  return (dpi != 0U) ? static_cast<int>(dpi) : ScreenDpi();
}

// The stock font's height is scaled by window DPI over screen DPI, keeping its sign; e.g. -12 at
// 144 over 96 becomes -18. With equal DPIs, or a failed copy, the stock font is used.
DialogScale::DialogScale(HWND dialog) : dpi_(WindowDpi(dialog)) {
  const HFONT stock = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const int screen_dpi = ScreenDpi();
  LOGFONTA font{};
  if ((dpi_ != screen_dpi) && (GetObjectA(stock, sizeof(font), &font) != 0)) {
    font.lfHeight = MulDiv(font.lfHeight, dpi_, screen_dpi);
    own_font_ = CreateFontIndirectA(&font);
  }
  font_ = (own_font_ != nullptr) ? own_font_ : stock;
}

// Only the created font is deleted; the stock object is not.
DialogScale::~DialogScale() {
  if (own_font_ != nullptr) {
    (void)DeleteObject(own_font_);
  }
}

// The dialog owns the tooltip, so it is destroyed with the dialog; a null result means no hints
// can be added.
HWND CreateHintTooltip(HWND dialog, int max_width) {
  const HWND tooltip =
      CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, OwnModule(), nullptr);
  if (tooltip != nullptr) {
    (void)SendMessageA(tooltip, TTM_SETMAXTIPWIDTH, 0U, max_width);  // lines also break at '\n'
  }
  return tooltip;
}

bool AddHint(HWND tooltip, HWND dialog, HWND control, const std::string &text) {
  TOOLINFOA tool{};
  tool.cbSize = TTTOOLINFOA_V2_SIZE;  // without the field added last
  // The id is the control's window handle, and subclassing lets the tooltip see the control's
  // mouse messages without relaying them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  std::string copy = text;  // the tooltip keeps one of its own
  tool.lpszText = &copy[0];
  return SendMessageA(tooltip, TTM_ADDTOOLA, 0U, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

void SetHintHidePause(HWND tooltip, int ms) {
  // MAKELPARAM keeps only 16 bits, so e.g. 70000 would wrap to 4464; clamping makes it 32767.
  const int clamped = (ms < 0) ? 0 : ((ms > 32767) ? 32767 : ms);
  (void)SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(clamped, 0));
}

// Null unless comctl32 loads and all four functions are found, so callers get all of them or none.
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
