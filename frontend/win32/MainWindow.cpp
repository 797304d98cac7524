/*
 * Builds and runs the update window. Open registers the class and creates the window. Proc binds
 * the window to its MainWindow, and WM_CREATE, still inside CreateWindowExW, builds the controls,
 * the Shell and Window1. Handle turns clicks, the shell's output message, the one-shot timer and
 * closing into calls on Window1. RunQuorvel brackets the window's whole life, event loop included,
 * with COM and common-control setup. mWindow exists only after WM_CREATE, so Handle checks it
 * before most uses.
 */
#include "MainWindow.h"

#include <commctrl.h>
#include <objbase.h>

#include "ControlIds.h"

namespace quorvel::win {
namespace {
// Private message that the Shell's reader threads post; the WM_APP range keeps it clear of system
// messages.
constexpr UINT kShellOutput = WM_APP + 1;
constexpr UINT_PTR kInstallTimer = 1;
// Window1 waits 500 ms through this timer before PCAN_install_delay_Action runs.
constexpr UINT kInstallDelayMs = 500;

// Resolves CoCreateInstance from ole32 at run time for the TaskBar factory; null when ole32 cannot
// be loaded or the export is not found.
CoCreateInstanceFn BindCoCreateInstance() {
  HMODULE ole32 = LoadLibraryW(L"ole32");
  if (ole32 == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<CoCreateInstanceFn>(reinterpret_cast<void *>(GetProcAddress(ole32, "CoCreateInstance")));
}
}  // namespace

// A repeat call before the timer fires reuses the same id and so restarts the one timer; Handle
// kills it on its first WM_TIMER.
void MainWindow::Timer::FireOnce() { SetTimer(hwnd, kInstallTimer, kInstallDelayMs, nullptr); }

MainWindow::MainWindow(Shell::Starter start) : mStart(start) {}

// Both handles stay null when WM_CREATE never ran. mWindow, declared last, is destroyed before the
// controls, shell and files it refers to.
MainWindow::~MainWindow() {
  if (mFont != nullptr) {
    DeleteObject(mFont);
  }
  if (mBlack != nullptr) {
    DeleteObject(mBlack);
  }
}

bool MainWindow::Open(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);

  // A document window of 600 x 400 client pixels: close button only, not resizable.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  // AdjustWindowRectEx widens the 600 x 400 client rectangle by the caption and borders, so right
  // - left is the outer width.
  RECT frame{0, 0, 600, 400};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // `this` travels as lpCreateParams; Proc stores it at WM_NCCREATE, and WM_CREATE builds the
  // controls before this call returns.
  mHwnd = CreateWindowExW(0, kWindowClass, kWindowTitle, style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                          frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (mHwnd == nullptr) {
    return false;
  }
  ShowWindow(mHwnd, SW_SHOWNORMAL);
  UpdateWindow(mHwnd);
  // Runs only after the window is shown; mWindow was made during WM_CREATE.
  mWindow->Event_Open();
  return true;
}

void MainWindow::CreateControls() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // Uses the system's message font; if that fails, make falls back to DEFAULT_GUI_FONT.
  mFont = CreateFontIndirectW(&metrics.lfMessageFont);
  mBlack = CreateSolidBrush(RGB(0, 0, 0));
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(mHwnd, GWLP_HINSTANCE));
  // The id goes in as the child's HMENU and comes back as LOWORD(wp) in WM_COMMAND.
  auto make = [&](const wchar_t *cls, const wchar_t *text, DWORD style, int x, int y, int w, int h, int id,
                  DWORD exStyle = 0) {
    HWND c = CreateWindowExW(exStyle, cls, text, WS_CHILD | style, x, y, w, h, mHwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(mFont != nullptr ? mFont : GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    return c;
  };
  // Created in tab order.
  mUpdate.hwnd =
      make(L"BUTTON", L"Update", WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 20, 54, 80, 22, kIdUpdateBtn);
  mProgress.hwnd = make(PROGRESS_CLASSW, nullptr, WS_VISIBLE, 132, 88, 448, 20, kIdProgressBar);
  // The bar runs from 0 to 200, not the default 0 to 100.
  SendMessageW(mProgress.hwnd, PBM_SETRANGE32, 0, 200);
  mProgress.SetValue(0);
  mProgressLbl.hwnd = make(L"STATIC", L"Progress", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 20, 88, 100, 20, kIdProgressLbl);
  // Created without WS_VISIBLE, so the path label starts hidden; SS_PATHELLIPSIS shortens long
  // paths in the middle.
  mSelectPathLbl.hwnd =
      make(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 112, 22, 468, 20, kIdSelectPathLbl);
  mSelect.hwnd =
      make(L"BUTTON", L"Select File", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 20, 20, 80, 22, kIdSelectBtn);
  mText.hwnd = make(L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                    20, 120, 560, 260, kIdTextArea, WS_EX_CLIENTEDGE);
  SendMessageW(mText.hwnd, EM_SETLIMITTEXT, 0, 0);  // no practical limit
  mTimer.hwnd = mHwnd;
  mDialogs.owner = mHwnd;
  // The shell posts kShellOutput to this window when a child writes output.
  mShell = std::make_unique<Shell>(mHwnd, kShellOutput, mStart);
  // The factory captures copies of the handle and the dialogs pointer rather than this; Window1
  // calls it later, and the TaskBar reports its messages through the dialogs.
  HWND hwnd = mHwnd;
  Dialogs *dialogs = &mDialogs;
  mWindow = std::make_unique<Window1>(
      Window1Parts{mUpdate, mSelect, mSelectPathLbl, mProgress, mText, *mShell, mTimer, mDialogs, mFiles,
                   [hwnd, dialogs] {
                     return std::make_unique<TaskBar>(hwnd, &BindCoCreateInstance,
                                                      [dialogs](const std::string &m) { dialogs->ShowMessage(m); });
                   }});
}

// Any message before WM_NCCREATE finds GWLP_USERDATA still zero and goes to DefWindowProcW.
LRESULT CALLBACK MainWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto *self = static_cast<MainWindow *>(reinterpret_cast<CREATESTRUCTW *>(lp)->lpCreateParams);
    self->mHwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto *self = reinterpret_cast<MainWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self != nullptr ? self->Handle(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT MainWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: CreateControls(); return 0;
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && mWindow) {
        // A WM_COMMAND can arrive without a real click, so each button's enabled state is checked
        // again here.
        if (LOWORD(wp) == kIdUpdateBtn && mUpdate.Enabled()) {
          mWindow->Update_btn_Pressed();
        } else if (LOWORD(wp) == kIdSelectBtn && mSelect.Enabled()) {
          mWindow->Select_btn_Pressed();
        }
        return 0;
      }
      break;
    // IsDialogMessageW asks this to learn which button Enter presses: Select File.
    case DM_GETDEFID: return MAKELRESULT(kIdSelectBtn, DC_HASDEFID);
    case kShellOutput:
      if (mWindow) {
        // Window1 drains with ReadAll, which resets the pending flag so the next output posts
        // again.
        mWindow->CustomShell1_DataAvailable();
      }
      return 0;
    case WM_TIMER:
      if (wp == kInstallTimer) {
        // Windows timers repeat; killing the timer first makes it a one-shot.
        KillTimer(mHwnd, kInstallTimer);
        if (mWindow) {
          mWindow->PCAN_install_delay_Action();
        }
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
      if (reinterpret_cast<HWND>(lp) == mText.hwnd) {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(mBlack);
      }
      break;
    // A read-only or disabled edit control asks with WM_CTLCOLORSTATIC, so the text area keeps
    // white on black here too; every other static gets the button-face colours.
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      if (reinterpret_cast<HWND>(lp) == mText.hwnd) {
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
        return reinterpret_cast<LRESULT>(mBlack);
      }
      SetTextColor(dc, RGB(0, 0, 0));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      if (mWindow) {
        mWindow->Event_Close();
      }
      DestroyWindow(mHwnd);
      return 0;
    case WM_DESTROY:
      // The task bar object is released while the window and COM still exist.
      mWindow->mTaskBar.reset();
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(mHwnd, msg, wp, lp);
}

int MainWindow::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // IsDialogMessageW supplies Tab navigation and the Enter default button.
    if (!IsDialogMessageW(mHwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return static_cast<int>(msg.wParam);
}

int RunQuorvel(HINSTANCE instance, Shell::Starter start) {
  // The task-bar object is created on this thread: COM is ready before the window opens.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // Exit code 1 when the window cannot be opened.
  int result = 1;
  {
    MainWindow window(start);
    if (window.Open(instance)) {
      result = window.Run();
    }
  }
  // S_FALSE also counts as success and needs the matching CoUninitialize.
  if (SUCCEEDED(com)) {
    CoUninitialize();
  }
  return result;
}

}  // namespace quorvel::win
