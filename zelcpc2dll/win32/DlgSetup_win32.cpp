// The setup dialog as a Win32 modal dialog built in memory: an empty dialog template whose
// controls are created in WM_INITDIALOG from the layout (DlgSetupLayout.h), its pixels and
// the font scaled to the DPI the dialog's window gets (96 in a host that is not DPI-aware,
// where the system scales the whole window). The common controls, the scaling and the hints
// are the platform layer's; the common controls are loaded when the first dialog shows.
#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>

#include "../DlgSetup.h"
#include "../DlgSetupIds.h"
#include "../DlgSetupLayout.h"
#include "zelplat/win32dialog.h"

namespace {

using namespace zelcpc2;
namespace ids = zelcpc2::dlgids;
namespace layout = zelcpc2::dlglayout;
using layout::ControlKind;

// The window class and styles of a control of the layout.
struct T_WindowKind {
  const char *cls;
  DWORD style;
  DWORD exStyle;
};

// kButton and any kind without its own case become a plain push button. A label with a hint gets
// SS_NOTIFY so that it reports the mouse events its tooltip relies on.
T_WindowKind WindowKindOf(const layout::T_Control &c) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  switch (c.kind) {
    case ControlKind::kGroup: return {"BUTTON", kChild | BS_GROUPBOX, 0};
    case ControlKind::kLabel: return {"STATIC", kChild | SS_LEFT | (c.hint != nullptr ? SS_NOTIFY : 0U), 0};
    case ControlKind::kEdit: return {"EDIT", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::kDropDownList: return {"COMBOBOX", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0};
    case ControlKind::kDefaultButton: return {"BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0};
    case ControlKind::kButton: break;
  }
  return {"BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0};
}

// Lives on the stack of Run for the whole modal loop. The dialog reaches it through DWLP_USER, and
// the pointers refer to the caller's fields and caption.
struct T_DialogState {
  T_SetupFields *fields;
  const std::string *caption;
  std::optional<zelplat::DialogScale> scale;  // from WM_INITDIALOG until the dialog has ended
};

std::string TextOf(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = GetWindowTextLengthA(h);
  // One more byte for the terminating zero. The resize keeps only what was copied, or nothing when
  // the copy fails.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(h, s.data(), n + 1);
  s.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return s;
}

void SetText(HWND dlg, int id, const std::string &text) { SetDlgItemTextA(dlg, id, text.c_str()); }

void FieldsToControls(HWND dlg, const T_SetupFields &f) {
  SetText(dlg, ids::kEChannel, f.channel);
  SetText(dlg, ids::kEOutputControl, f.outputControl);
  SetText(dlg, ids::kEAccCode, f.accCode);
  SetText(dlg, ids::kEAccMask, f.accMask);
  for (int i = 0; i < 4; ++i) {
    SetText(dlg, ids::kEAccCode0 + i, f.accCodeN[i]);
    SetText(dlg, ids::kEAccMask0 + i, f.accMaskN[i]);
  }
  SendDlgItemMessageA(dlg, ids::kCBBitrate, CB_SETCURSEL, static_cast<WPARAM>(f.bitrateIndex), 0);
}

T_SetupFields ControlsToFields(HWND dlg) {
  T_SetupFields f;
  f.channel = TextOf(dlg, ids::kEChannel);
  f.outputControl = TextOf(dlg, ids::kEOutputControl);
  f.accCode = TextOf(dlg, ids::kEAccCode);
  f.accMask = TextOf(dlg, ids::kEAccMask);
  for (int i = 0; i < 4; ++i) {
    f.accCodeN[i] = TextOf(dlg, ids::kEAccCode0 + i);
    f.accMaskN[i] = TextOf(dlg, ids::kEAccMask0 + i);
  }
  LRESULT sel = SendDlgItemMessageA(dlg, ids::kCBBitrate, CB_GETCURSEL, 0, 0);
  // -1 means no entry is selected.
  f.bitrateIndex = sel == CB_ERR ? -1 : static_cast<int>(sel);
  return f;
}

void CreateControls(HWND dlg, const zelplat::DialogScale &scale) {
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE));
  HWND hints = nullptr;
  for (const layout::T_Control &c : layout::kControls) {
    const T_WindowKind kind = WindowKindOf(c);
    // The control id goes in the menu parameter, so GetDlgItem and SetDlgItemText find the control
    // by id.
    HWND h = CreateWindowExA(kind.exStyle, kind.cls, c.text, kind.style, scale.Px(c.x), scale.Px(c.y), scale.Px(c.w),
                             scale.Px(c.h), dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), inst, nullptr);
    // A control that fails to create is skipped. Later calls by its id then reach no window.
    if (h == nullptr) {
      continue;
    }
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(scale.Font()), FALSE);
    if (c.kind == ControlKind::kEdit && c.id != ids::kEChannel) {
      // Every edit except the channel takes at most four characters.
      SendMessageA(h, EM_SETLIMITTEXT, 4, 0);
    }
    if (c.hint != nullptr) {
      // The tooltip is created once, for the first hinted control. If that fails, hints are
      // dropped and the controls stay.
      if (hints == nullptr) {
        hints = zelplat::CreateHintTooltip(dlg, scale.Px(layout::kClientWidth));  // no wider than the dialog
      }
      if (hints != nullptr) {
        zelplat::AddHint(hints, dlg, h, c.hint);
      }
    }
  }
  // Runs after the loop because the combo box must exist before entries can be added.
  for (const char *entry : kBitrateEntries) {
    SendDlgItemMessageA(dlg, ids::kCBBitrate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
}

INT_PTR CALLBACK SetupDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // lParam is the T_DialogState passed to RunEmptyModalDialog. It is stored first so that
      // WM_COMMAND can find it, and the scale is set before anything is sized.
      auto *state = reinterpret_cast<T_DialogState *>(lParam);
      SetWindowLongPtrA(dlg, DWLP_USER, lParam);
      state->scale.emplace(dlg);
      zelplat::SizeAndCentre(dlg, state->scale->Px(layout::kClientWidth), state->scale->Px(layout::kClientHeight));
      CreateControls(dlg, *state->scale);
      FieldsToControls(dlg, *state->fields);
      SetWindowTextA(dlg, state->caption->c_str());
      SetFocus(GetDlgItem(dlg, ids::kEChannel));
      // FALSE because focus was already set on the channel edit.
      return FALSE;
    }
    case WM_COMMAND: {
      auto *state = reinterpret_cast<T_DialogState *>(GetWindowLongPtrA(dlg, DWLP_USER));
      const int id = LOWORD(wParam);
      // The null check covers commands that arrive before WM_INITDIALOG has stored the state.
      if (id == ids::kOk && state != nullptr) {
        T_SetupFields fields = ControlsToFields(dlg);
        // Only validated input is copied to the caller and closes the dialog. When BitBtn1Click
        // refuses, the dialog stays open with the entered text.
        if (BitBtn1Click(fields)) {
          *state->fields = fields;
          EndDialog(dlg, IDOK);
        }
        return TRUE;
      }
      if (id == ids::kCancel) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

class C_Win32SetupView final : public I_SetupView {
 public:
  // Returns true only when the dialog ends through OK. Without common controls it shows nothing
  // and returns false.
  bool Run(T_SetupFields &fields, const std::string &caption) override {
    const zelplat::CommonControls *common = zelplat::LoadCommonControls();
    if (common == nullptr) {
      return false;  // no common controls: no dialog
    }
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    common->init(&icc);
    // Controls come at WM_INITDIALOG.
    T_DialogState state{&fields, &caption, std::nullopt};
    INT_PTR result = zelplat::RunEmptyModalDialog(zelplat::OwnModule(), GetActiveWindow(), SetupDialogProc,
                                                  reinterpret_cast<LPARAM>(&state));
    return result == IDOK;
  }
};

}  // namespace

// The argument is unused. The setup runs inside CallGuarded, and its result is discarded.
extern "C" void ZELCPC_STDCALL CAN_InterfaceSetup(std::int32_t) {
  (void)zelcpc2::CallGuarded([] {
    C_Win32SetupView view;
    RunInterfaceSetup(view);
    return 0;
  });
}
