// Win32 modal dialogs made in memory, and the common controls they use. Windows only: the
// drivers' win32/ back ends include it, and the platform's own Win32 back ends for OwnModule.
//
// The common controls are loaded by name when a dialog first asks for them and kept from then
// on, never imported: a host that never opens a dialog does not get that library and its
// window classes into its process.
#pragma once

#include <windows.h>
#include <commctrl.h>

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
