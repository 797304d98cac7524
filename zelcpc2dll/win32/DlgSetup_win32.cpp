// The setup dialog as a Win32 modal dialog built in memory: an empty dialog template whose
// controls are created in WM_INITDIALOG at pixel positions (client area 376 x 307). The common
// controls are the platform layer's, loaded when the first dialog shows.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "../DlgSetup.h"
#include "../DlgSetupIds.h"
#include "zelplat/win32dialog.h"

namespace {

using namespace zelcpc2;
namespace ids = zelcpc2::dlgids;

constexpr int kClientWidth = 376;
constexpr int kClientHeight = 307;

struct T_Control {
  const char *cls;
  const char *text;
  int id;
  DWORD style;
  int x, y, w, h;
};

constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kGroup = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
constexpr int kChannelLabel = 900;

const T_Control kControls[] = {
    {"BUTTON", "Configuration", -1, kGroup, 8, 6, 360, 252},
    {"BUTTON", "General", -1, kGroup, 16, 24, 344, 86},
    {"STATIC", "Channel:", kChannelLabel, kLabel | SS_NOTIFY, 26, 48, 84, 18},
    {"EDIT", "", ids::kEChannel, kEdit, 112, 45, 60, 22},
    {"STATIC", "Bitrate:", -1, kLabel, 192, 48, 56, 18},
    {"COMBOBOX", "", ids::kCBBitrate, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 250, 45, 100,
     220},
    {"STATIC", "Output Control:", -1, kLabel, 26, 80, 84, 18},
    {"EDIT", "", ids::kEOutputControl, kEdit, 112, 77, 60, 22},
    {"BUTTON", "82C200", -1, kGroup, 16, 116, 124, 134},
    {"STATIC", "AccCode:", -1, kLabel, 26, 142, 56, 18},
    {"EDIT", "", ids::kEAccCode, kEdit, 84, 139, 48, 22},
    {"STATIC", "AccMask:", -1, kLabel, 26, 172, 56, 18},
    {"EDIT", "", ids::kEAccMask, kEdit, 84, 169, 48, 22},
    {"BUTTON", "SJA1000", -1, kGroup, 148, 116, 212, 134},
    {"STATIC", "AccCode0:", -1, kLabel, 156, 138, 58, 18},
    {"EDIT", "", ids::kEAccCode0, kEdit, 214, 135, 40, 22},
    {"STATIC", "AccCode1:", -1, kLabel, 156, 164, 58, 18},
    {"EDIT", "", ids::kEAccCode0 + 1, kEdit, 214, 161, 40, 22},
    {"STATIC", "AccCode2:", -1, kLabel, 156, 190, 58, 18},
    {"EDIT", "", ids::kEAccCode0 + 2, kEdit, 214, 187, 40, 22},
    {"STATIC", "AccCode3:", -1, kLabel, 156, 216, 58, 18},
    {"EDIT", "", ids::kEAccCode0 + 3, kEdit, 214, 213, 40, 22},
    {"STATIC", "AccMask0:", -1, kLabel, 260, 138, 58, 18},
    {"EDIT", "", ids::kEAccMask0, kEdit, 316, 135, 38, 22},
    {"STATIC", "AccMask1:", -1, kLabel, 260, 164, 58, 18},
    {"EDIT", "", ids::kEAccMask0 + 1, kEdit, 316, 161, 38, 22},
    {"STATIC", "AccMask2:", -1, kLabel, 260, 190, 58, 18},
    {"EDIT", "", ids::kEAccMask0 + 2, kEdit, 316, 187, 38, 22},
    {"STATIC", "AccMask3:", -1, kLabel, 260, 216, 58, 18},
    {"EDIT", "", ids::kEAccMask0 + 3, kEdit, 316, 213, 38, 22},
    {"BUTTON", "OK", ids::kOk, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 196, 268, 80, 28},
    {"BUTTON", "Cancel", ids::kCancel, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 284, 268, 80, 28},
};

struct T_DialogState {
  T_SetupFields *fields;
  const std::string *caption;
};

std::string TextOf(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = GetWindowTextLengthA(h);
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
  f.bitrateIndex = sel == CB_ERR ? -1 : static_cast<int>(sel);
  return f;
}

void AddHint(HWND dlg, HWND tool, const char *text) {
  HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dlg, nullptr,
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE)), nullptr);
  if (tip == nullptr) {
    return;
  }
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = dlg;
  ti.uId = reinterpret_cast<UINT_PTR>(tool);
  ti.lpszText = const_cast<char *>(text);
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CreateControls(HWND dlg) {
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dlg, GWLP_HINSTANCE));
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const T_Control &c : kControls) {
    HWND h = CreateWindowExA(c.cls[0] == 'E' ? WS_EX_CLIENTEDGE : 0, c.cls, c.text, c.style, c.x, c.y, c.w, c.h, dlg,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), inst, nullptr);
    if (h == nullptr) {
      continue;
    }
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (c.cls[0] == 'E' && c.id != ids::kEChannel) {
      SendMessageA(h, EM_SETLIMITTEXT, 4, 0);
    }
    if (c.id == kChannelLabel) {
      AddHint(dlg, h, "Must match cpcconf.ini");
    }
  }
  for (const char *entry : kBitrateEntries) {
    SendDlgItemMessageA(dlg, ids::kCBBitrate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
  }
}

INT_PTR CALLBACK SetupDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto *state = reinterpret_cast<T_DialogState *>(lParam);
      SetWindowLongPtrA(dlg, DWLP_USER, lParam);
      zelplat::SizeAndCentre(dlg, kClientWidth, kClientHeight);
      CreateControls(dlg);
      FieldsToControls(dlg, *state->fields);
      SetWindowTextA(dlg, state->caption->c_str());
      SetFocus(GetDlgItem(dlg, ids::kEChannel));
      return FALSE;
    }
    case WM_COMMAND: {
      auto *state = reinterpret_cast<T_DialogState *>(GetWindowLongPtrA(dlg, DWLP_USER));
      const int id = LOWORD(wParam);
      if (id == ids::kOk && state != nullptr) {
        T_SetupFields fields = ControlsToFields(dlg);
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
  bool Run(T_SetupFields &fields, const std::string &caption) override {
    const zelplat::CommonControls *common = zelplat::LoadCommonControls();
    if (common == nullptr) {
      return false;  // no common controls: no dialog
    }
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    common->init(&icc);
    // Controls come at WM_INITDIALOG.
    T_DialogState state{&fields, &caption};
    INT_PTR result = zelplat::RunEmptyModalDialog(zelplat::OwnModule(), GetActiveWindow(), SetupDialogProc,
                                                  reinterpret_cast<LPARAM>(&state));
    return result == IDOK;
  }
};

}  // namespace

extern "C" void ZELCPC_STDCALL CAN_InterfaceSetup(std::int32_t) {
  (void)zelcpc2::CallGuarded([] {
    C_Win32SetupView view;
    RunInterfaceSetup(view);
    return 0;
  });
}
