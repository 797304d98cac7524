/*
 * Shows the message box, a caution dialog built at run time and the open-file dialog, each owned
 * by owner. While a hook is set, ShowMessage and ShowCautionOk pass the kind and text to it and
 * show nothing; ChooseFile ignores the hook. The caution dialog starts from an in-memory template
 * with no items, and CautionProc creates, sizes and centres its items in WM_INITDIALOG. FileHook
 * replaces the file dialog's captions once that dialog has finished initialising.
 */
#include "Dialogs.h"

#include <commdlg.h>
#include <dlgs.h>

#include <vector>

#include "ControlIds.h"
#include "Utf.h"

namespace quorvel::win {
namespace {
DialogHook g_hook;

HFONT MessageFont() {
  // The font is made once from the system's message-box font and kept for the life of the process;
  // if creation fails, the stock GUI font is used instead.
  static HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT f = CreateFontIndirectW(&metrics.lfMessageFont);
    return f != nullptr ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

struct CautionData {
  std::wstring text;
};

INT_PTR CALLBACK CautionProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // lp is the CautionData address passed to DialogBoxIndirectParamW; it stays valid because
      // ShowCautionOk waits for the modal dialog to close.
      const auto *data = reinterpret_cast<const CautionData *>(lp);
      SetWindowTextW(dlg, kWindowTitle);
      HFONT font = MessageFont();
      // Text size at a width of 360 pixels.
      HDC dc = GetDC(dlg);
      HGDIOBJ old = SelectObject(dc, font);
      RECT text{0, 0, 360, 0};
      // DT_CALCRECT only measures: text.bottom becomes the height of the text when it is wrapped
      // at 360 pixels.
      DrawTextW(dc, data->text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(dlg, dc);
      const int iconSize = GetSystemMetrics(SM_CXICON);
      const int textLeft = 20 + iconSize + 16;
      // With a 32-pixel icon and 48 pixels of text, textLeft is 68, clientW 448, buttonTop 88 and
      // clientH 128; text shorter than the icon takes the icon's height.
      const int textHeight = text.bottom > iconSize ? text.bottom : iconSize;
      const int clientW = textLeft + 360 + 20;
      const int buttonTop = 20 + textHeight + 20;
      const int clientH = buttonTop + 26 + 14;

      HWND icon = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 20, 20, iconSize, iconSize,
                                  dlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdMessageIcon)), nullptr, nullptr);
      SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
      HWND label = CreateWindowExW(0, L"STATIC", data->text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                   textLeft, 20, 360, textHeight, dlg,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdMessageText)), nullptr, nullptr);
      // The button is right-aligned: 448 - 20 - 88 puts it at x 340.
      HWND ok = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                clientW - 20 - 88, buttonTop, 88, 26, dlg,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdOkButton)), nullptr, nullptr);
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

      RECT frame{0, 0, clientW, clientH};
      // Grows the client size by the caption and borders of this dialog's own styles.
      AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
      const int w = frame.right - frame.left;
      const int h = frame.bottom - frame.top;
      RECT area{};
      // The dialog is centred on its owner window, or on the work area when there is no owner.
      HWND parent = GetWindow(dlg, GW_OWNER);
      if (parent != nullptr) {
        GetWindowRect(parent, &area);
      } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      }
      SetWindowPos(dlg, nullptr, area.left + ((area.right - area.left) - w) / 2,
                   area.top + ((area.bottom - area.top) - h) / 2, w, h, SWP_NOZORDER);
      SetFocus(ok);
      // Returning FALSE keeps the dialog manager from moving the focus away from OK.
      return FALSE;
    }
    case WM_COMMAND:
      // Enter on the default button and Escape both end the dialog, with that id as its result.
      if (LOWORD(wp) == kIdOkButton || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
      }
      break;
    case WM_CLOSE: EndDialog(dlg, IDCANCEL); return TRUE;
    default: break;
  }
  return FALSE;
}

// An empty dialog template; the items are made in WM_INITDIALOG.
std::vector<WORD> CautionTemplate() {
  // Holds a DLGTEMPLATE plus three zero words for menu, class and title; without DS_SETFONT no
  // font fields follow. Its size in dialog units is later replaced by SetWindowPos.
  std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
  auto *dt = reinterpret_cast<DLGTEMPLATE *>(t.data());
  dt->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  dt->cdit = 0;
  dt->cx = 200;
  dt->cy = 80;
  return t;  // no menu, default class, empty title
}

struct FileDialogTexts {
  std::wstring prompt, action, cancel;
};

UINT_PTR CALLBACK FileHook(HWND hook, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // WM_INITDIALOG carries the OPENFILENAMEW; its lCustData is kept on the hook window so the
    // later notification can find the texts.
    SetWindowLongPtrW(hook, GWLP_USERDATA,
                      static_cast<LONG_PTR>(reinterpret_cast<const OPENFILENAMEW *>(lp)->lCustData));
  } else if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR *>(lp)->code == CDN_INITDONE) {
    const auto *texts = reinterpret_cast<const FileDialogTexts *>(GetWindowLongPtrW(hook, GWLP_USERDATA));
    HWND dialog = GetParent(hook);
    // At CDN_INITDONE the explorer dialog's controls exist; the hook window is its child, so the
    // captions are set through the parent.
    SendMessageW(dialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(texts->action.c_str()));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, IDCANCEL, reinterpret_cast<LPARAM>(texts->cancel.c_str()));
    SendMessageW(dialog, CDM_SETCONTROLTEXT, stc3, reinterpret_cast<LPARAM>(texts->prompt.c_str()));
  }
  return 0;
}
}  // namespace

DialogHook SetDialogHook(DialogHook hook) {
  DialogHook previous = std::move(g_hook);
  g_hook = std::move(hook);
  return previous;
}

void Dialogs::ShowMessage(const std::string &text) {
  if (g_hook) {
    g_hook("box", text);
    return;
  }
  MessageBoxW(owner, Widen(text).c_str(), kWindowTitle, MB_OK);
}

bool Dialogs::ShowCautionOk(const std::string &text) {
  if (g_hook) {
    // Any id other than kIdOkButton counts as declined.
    return g_hook("ok", text) == kIdOkButton;
  }
  CautionData data{Widen(text)};
  std::vector<WORD> tmpl = CautionTemplate();
  const INT_PTR result =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner,
                              CautionProc, reinterpret_cast<LPARAM>(&data));
  return result == kIdOkButton;
}

std::optional<std::string> Dialogs::ChooseFile(const OpenFileSettings &s) {
  FileDialogTexts texts{Widen(s.prompt), Widen(s.actionCaption), Widen(s.cancelCaption)};
  std::wstring filter = Widen(s.filterName);
  // A filterName of Packages with the extension zafe_sup gives Packages\0*.zafe_sup\0\0, the
  // double-terminated list of pairs the dialog expects.
  filter += L'\0';
  filter += L"*." + Widen(s.filterExtension);
  filter += L'\0';
  filter += L'\0';
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring suggested = Widen(s.suggestedName);
  // copy does not add a terminator, but the buffer is zero-filled and at most size - 1 characters
  // are copied.
  suggested.copy(file.data(), file.size() - 1);
  const std::wstring title = Widen(s.title);
  const std::wstring initial = Widen(s.initialFolder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = initial.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
              OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  ofn.lCustData = reinterpret_cast<LPARAM>(&texts);
  ofn.lpfnHook = FileHook;
  if (!GetOpenFileNameW(&ofn)) {
    return std::nullopt;
  }
  return Narrow(file.data());
}

}  // namespace quorvel::win
