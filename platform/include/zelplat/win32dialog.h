// Win32 modal dialogs made in memory: their layouts at the DPI of their windows, the hints of
// their controls, and the common controls they use. Windows only: the drivers' win32/ back
// ends include it, and the platform's own Win32 back ends for OwnModule.
//
// The common controls are loaded by name when a dialog first asks for them and kept from then
// on, never imported: a host that never opens a dialog does not get that library and its
// window classes into its process.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace zelplat {

// The module (library or program) that this copy of the platform layer is linked into: the
// one whose code calls it.
HMODULE OwnModule();

// Shows a modal dialog from an empty template: a popup with caption, system menu and modal
// frame, of the dialog class, without controls or title; its procedure makes the controls and
// sets the size and caption at WM_INITDIALOG. Returns what DialogBoxIndirectParamA returns:
// the dialog's result, or -1 when it could not be made.
INT_PTR RunEmptyModalDialog(HMODULE module, HWND owner, DLGPROC procedure, LPARAM param);

// Gives the dialog a client area of that size (its styles' frame added) and centres it on the
// work area (the screen where there is none), without activating it or changing its z-order.
void SizeAndCentre(HWND dialog, int client_width, int client_height);

// The DPI that dialog layouts are drawn for: their lengths are pixels at this DPI.
constexpr int kLayoutDpi = 96;

// A length of a layout at dpi: pixels * dpi / 96, rounded to the nearest pixel, halves away
// from zero (as MulDiv); at 96 DPI the length itself.
int ScaleToDpi(int pixels, int dpi);

// The DPI of a window: its own where the system has one per window (GetDpiForWindow, looked
// up when first needed: older systems lack it), else the screen's. 96 in a host that is not
// DPI-aware, whose windows the system scales as a whole.
int WindowDpi(HWND window);

// A dialog's layout at the DPI of its window: lengths scaled from 96 DPI, and the stock GUI
// font, which the system makes for the screen's DPI (a copy at the window's DPI where that
// differs, e.g. in a host that follows each monitor's DPI). Keep it until the dialog has
// ended: its controls use the font.
class DialogScale {
 public:
  explicit DialogScale(HWND dialog);
  ~DialogScale();
  DialogScale(const DialogScale &) = delete;
  DialogScale &operator=(const DialogScale &) = delete;

  int Dpi() const { return dpi_; }
  // A length of the layout at the dialog's DPI.
  int Px(int pixels) const { return ScaleToDpi(pixels, dpi_); }
  HFONT Font() const { return font_; }

 private:
  int dpi_;
  HFONT own_font_ = nullptr;  // the copy at the dialog's DPI, when the stock font is not
  HFONT font_;
};

// The hints of a dialog's controls: a tooltip that the dialog owns (it goes with the dialog),
// shown while the dialog is inactive too, '&' shown as it is; a hint's lines break at '\n' and
// where they would be wider than max_width pixels. Null when it could not be made.
HWND CreateHintTooltip(HWND dialog, int max_width);

// Adds the hint of a control of the dialog to its tooltip; the tooltip keeps a copy of the
// text. The tool information has the size that every version of the common controls takes (a
// host without a manifest for version 6 gets version 5, which refuses the full size). False
// when the tooltip refused it.
bool AddHint(HWND tooltip, HWND dialog, HWND control, const std::string &text);

// How long the tooltip keeps a hint up, in ms: the tooltip takes a signed 16-bit value (longer
// ones would be negative, which means "the default"), so at most 32767; below 0 counts as 0.
void SetHintHidePause(HWND tooltip, int ms);

// The functions of the common controls that the dialogs use.
struct CommonControls {
  decltype(&InitCommonControlsEx) init = nullptr;
  decltype(&SetWindowSubclass) set_subclass = nullptr;
  decltype(&RemoveWindowSubclass) remove_subclass = nullptr;
  decltype(&DefSubclassProc) def_subclass_proc = nullptr;
};

// The common controls, loaded at the first call; null when the library or one of the
// functions above is missing. Safe from any thread.
const CommonControls *LoadCommonControls();

}  // namespace zelplat
