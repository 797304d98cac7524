// Drives the real Quorvel.exe from outside, as a user would: presses its buttons, works the
// open-file dialog, reads the controls and answers the message boxes. The fake update tool
// (quorvel_fake_tool) and the fake installers (quorvel_fake_installer, the same without a
// console window) are copies in the program's working folder.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ControlIds.h"
#include "Png.h"
#include "zeltest/waituntil.h"

namespace quorvel::test {
namespace {
using namespace quorvel::win;
using Clock = std::chrono::steady_clock;

std::wstring WinPath(const char *unixPath) {
  std::wstring p = L"Z:";
  for (const char *c = unixPath; *c; ++c) p += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return p;
}

std::wstring CurrentDir() {
  wchar_t d[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, d);
  return d;
}

std::wstring Special(int csidl) {
  wchar_t p[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, 0, p);
  return p;
}

bool Exists(const std::wstring &p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::wstring &dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring full = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

void WriteFileText(const std::wstring &path, const std::string &text) {
  FILE *f = _wfopen(path.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string ReadFileText(const std::wstring &path) {
  std::string s;
  if (FILE *f = _wfopen(path.c_str(), L"rb")) {
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    std::fclose(f);
  }
  return s;
}

std::string Utf8(const std::wstring &w) {
  std::string s;
  for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

using zeltest::WaitUntil;

// Whether COM gives this process the task-bar list that Quorvel asks for at start (as Quorvel
// does: on a thread of its own apartment); under a Wine without it, Quorvel says so in a box.
bool TaskBarListAvailable() {
  static const bool available = [] {
    const GUID clsid = {0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
    const GUID iid = {0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};
    bool found = false;
    std::thread([&] {
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      IUnknown *list = nullptr;
      found = SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, iid, reinterpret_cast<void **>(&list))) &&
              list != nullptr;
      if (list != nullptr) list->Release();
      if (SUCCEEDED(com)) CoUninitialize();
    }).join();
    return found;
  }();
  return available;
}

std::wstring Text(HWND w) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return L"<hung>";
  std::wstring t(len + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()), SMTO_ABORTIFHUNG, 5000, &got);
  t.resize(got);
  return t;
}

std::wstring ClassOf(HWND w) {
  wchar_t c[128] = {};
  GetClassNameW(w, c, 128);
  return c;
}

// The visible top-level windows of a process with the given class.
std::vector<HWND> TopWindows(DWORD pid, const std::wstring &cls) {
  struct Q {
    DWORD pid;
    std::wstring cls;
    std::vector<HWND> found;
  } q{pid, cls, {}};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto *q = reinterpret_cast<Q *>(lp);
        DWORD p = 0;
        GetWindowThreadProcessId(w, &p);
        if (p == q->pid && IsWindowVisible(w) && ClassOf(w) == q->cls) q->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// Whether top-level window a lies above top-level window b.
bool Above(HWND a, HWND b) {
  for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == a) return true;
    if (w == b) return false;
  }
  return false;
}

// The fake viewer as the application of PDF documents while it lives (in the classes root:
// Wine does not read the user's own classes); the earlier association comes back after.
class PdfViewer {
 public:
  PdfViewer() {
    wchar_t old[256] = {};
    DWORD size = sizeof old;
    if (RegGetValueW(HKEY_CLASSES_ROOT, L".pdf", nullptr, RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS) {
      previous = old;
    }
    const std::wstring command = L"\"" + WinPath(QUORVEL_FAKE_VIEWER) + L"\" \"%1\"";
    EXPECT_TRUE(SetValue(L".pdf", kProgId));
    EXPECT_TRUE(SetValue(std::wstring(kProgId) + L"\\shell\\open\\command", command));
  }
  ~PdfViewer() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    if (previous.empty()) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, L".pdf");
    } else {
      SetValue(L".pdf", previous);
    }
    for (HWND w : windows) PostMessageW(w, WM_CLOSE, 0, 0);
  }
  // The viewer's window of a document, once it shows.
  HWND WaitWindow(const std::wstring &document) {
    HWND w = nullptr;
    WaitUntil([&] { return (w = FindWindowW(L"QuorvelTestViewer", document.c_str())) != nullptr; }, 15000);
    if (w != nullptr) windows.push_back(w);
    return w;
  }

 private:
  static constexpr const wchar_t *kProgId = L"QuorvelTest.Document";
  static bool SetValue(const std::wstring &key, const std::wstring &value) {
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  std::wstring previous;
  std::vector<HWND> windows;
};

class Quorvel {
 public:
  explicit Quorvel(const std::wstring &workDir, const char *program = QUORVEL_EXE) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring exe = WinPath(program);
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &si, &pi)) {
      ADD_FAILURE() << "cannot start Quorvel.exe";
      return;
    }
    WaitUntil(
        [&] {
          auto w = TopWindows(pi.dwProcessId, kWindowClass);
          main = w.empty() ? nullptr : w[0];
          return main != nullptr;
        },
        20000);
    opened = Clock::now();
    // Under Wine the task-bar list may be missing: its failure box comes right at start, however
    // late a busy machine shows it.
    if (!TaskBarListAvailable()) {
      if (HWND box = WaitBox(zeltest::kBusyMachineWaitMs);
          box != nullptr && BoxText(box) == L"Failed to create TaskBar object") {
        taskBarFailed = true;
        Press(box, IDOK);
        WaitUntil([&] { return !IsWindow(box); }, 5000);
      }
    }
  }
  ~Quorvel() { Close(); }

  void Close() {
    if (pi.hProcess == nullptr) return;
    if (main != nullptr) PostMessageW(main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "Quorvel did not end";
      TerminateProcess(pi.hProcess, 1);
      WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    pi = {};
  }

  HWND Item(int id) const { return GetDlgItem(main, id); }
  int Progress() const { return static_cast<int>(SendMessageW(Item(kIdProgressBar), PBM_GETPOS, 0, 0)); }
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  bool Visible(int id) const { return IsWindowVisible(Item(id)) != FALSE; }
  std::wstring ItemText(int id) const { return Text(Item(id)); }
  static void Press(HWND dialog, int id) { PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
  void Click(int id) const { PostMessageW(Item(id), BM_CLICK, 0, 0); }

  // A message box or the caution dialog (not the file dialog).
  HWND WaitBox(int ms) const {
    HWND box = nullptr;
    WaitUntil(
        [&] {
          for (HWND w : TopWindows(pi.dwProcessId, L"#32770")) {
            if (Text(w) != L"Select File" && GetDlgItem(w, kIdMessageText) != nullptr) {
              box = w;
              return true;
            }
          }
          return false;
        },
        ms);
    return box;
  }
  static std::wstring BoxText(HWND box) { return Text(GetDlgItem(box, kIdMessageText)); }

  HWND WaitFileDialog() const {
    HWND dlg = nullptr;
    WaitUntil(
        [&] {
          for (HWND w : TopWindows(pi.dwProcessId, L"#32770")) {
            if (Text(w) == L"Select File") dlg = w;
          }
          return dlg != nullptr;
        },
        10000);
    return dlg;
  }

  // Presses Select and enters the file name in the dialog (empty: cancels).
  void Choose(const std::wstring &name) {
    Click(kIdSelectBtn);
    HWND dlg = WaitFileDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Text(GetDlgItem(dlg, IDOK)), L"Select Update File");
    EXPECT_EQ(Text(GetDlgItem(dlg, IDCANCEL)), L"Cancel");
    EXPECT_EQ(Text(GetDlgItem(dlg, 0x442)), L"Select An Update File");  // the file name's label
    EXPECT_EQ(Text(GetDlgItem(dlg, 0x470)), L"zafe_sup");               // the only file type
    if (name.empty()) {
      Press(dlg, IDCANCEL);
    } else {
      HWND edit = GetDlgItem(dlg, 0x47c);  // file name combo box
      if (edit == nullptr) edit = GetDlgItem(dlg, 0x480);
      ASSERT_NE(edit, nullptr);
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      Press(dlg, IDOK);
    }
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dlg); }, 10000)) << "file dialog still open";
  }

  bool Responsive() const {
    DWORD_PTR r = 0;
    return SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r) != 0;
  }

  void Screenshot(const std::wstring &file) const {
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_TRUE(WriteScreenPng(file, r.left, r.top, r.right - r.left, r.bottom - r.top));
  }

  PROCESS_INFORMATION pi{};
  HWND main = nullptr;
  Clock::time_point opened;
  bool taskBarFailed = false;
};

class QuorvelGui : public ::testing::Test {
 protected:
  void SetUp() override {
    work = CurrentDir() + L"\\guirun";
    RemoveTree(work);
    for (const wchar_t *d : {L"", L"\\VUVArer", L"\\pcan-usb", L"\\pcan-usb\\Flash_Installer", L"\\pkgs", L"\\my pkgs"})
      CreateDirectoryW((work + d).c_str(), nullptr);
    const std::wstring tool = WinPath(QUORVEL_FAKE_TOOL);
    const std::wstring installer = WinPath(QUORVEL_FAKE_INSTALLER);
    ASSERT_TRUE(CopyFileW(tool.c_str(), (work + L"\\VUVArer\\VUVArer.exe").c_str(), FALSE));
    for (const wchar_t *target : {L"\\pcan-usb\\Flash_Installer\\Setup.exe", L"\\pcan-usb\\PeakOemDrv.exe"})
      ASSERT_TRUE(CopyFileW(installer.c_str(), (work + target).c_str(), FALSE));
    WriteFileText(work + L"\\pkgs\\ctrl.zafe_sup", "package");
    WriteFileText(work + L"\\my pkgs\\ctrl v2.zafe_sup", "package 2");
    DeleteFileW((Special(CSIDL_APPDATA) + L"\\ctrl v2.zafe_sup").c_str());
  }

  // PEAK drivers present or missing, as the driver check sees them.
  static void SetPeak(bool present) {
    const std::wstring first = Special(CSIDL_PROGRAM_FILES) + L"\\PCAN";
    RemoveDirectoryW(first.c_str());
    RemoveDirectoryW(L"C:\\Program Files (x86)\\PCAN");
    RemoveDirectoryW(L"C:\\Program Files\\PCAN");
    if (present) CreateDirectoryW(first.c_str(), nullptr);
  }

  void Script(const std::string &text) { WriteFileText(work + L"\\VUVArer\\VUVArer.script.txt", text); }

  std::vector<std::string> ToolArgs() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFileText(work + L"\\VUVArer\\VUVArer.args.txt"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  std::wstring work;
};

TEST_F(QuorvelGui, StartChooseAndRunToSuccess) {
  SetPeak(true);
  Quorvel q(work);
  ASSERT_NE(q.main, nullptr);
  std::printf("task-bar list %s\n", q.taskBarFailed ? "missing (failure box shown)" : "created");

  // The window at start.
  EXPECT_EQ(Text(q.main), L"Quorvel");
  RECT client;
  GetClientRect(q.main, &client);
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 400);
  const LONG_PTR style = GetWindowLongPtrW(q.main, GWL_STYLE);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  struct {
    int id;
    int x, y, w, h;
    const wchar_t *text;
    bool enabled, visible;
  } controls[] = {
      {kIdUpdateBtn, 20, 54, 80, 22, L"Update", false, true},
      {kIdProgressBar, 132, 88, 448, 20, L"", true, true},
      {kIdProgressLbl, 20, 88, 100, 20, L"Progress", true, true},
      {kIdSelectPathLbl, 112, 22, 468, 20, L"", true, false},
      {kIdSelectBtn, 20, 20, 80, 22, L"Select File", true, true},
      {kIdTextArea, 20, 120, 560, 260, L"", true, true},
  };
  HWND previous = nullptr;
  for (const auto &c : controls) {
    HWND w = q.Item(c.id);
    ASSERT_NE(w, nullptr) << c.id;
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, q.main, reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(r.left, c.x) << c.id;
    EXPECT_EQ(r.top, c.y) << c.id;
    EXPECT_EQ(r.right - r.left, c.w) << c.id;
    EXPECT_EQ(r.bottom - r.top, c.h) << c.id;
    EXPECT_EQ(Text(w), c.text) << c.id;
    EXPECT_EQ(q.Enabled(c.id), c.enabled) << c.id;
    EXPECT_EQ(q.Visible(c.id), c.visible) << c.id;
    // Tab order is the order of the table.
    EXPECT_EQ(GetWindow(w, GW_HWNDPREV), previous) << c.id;
    previous = w;
  }
  EXPECT_EQ(GetWindowLongPtrW(q.Item(kIdSelectBtn), GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  EXPECT_EQ(q.Progress(), 0);
  EXPECT_EQ(SendMessageW(q.Item(kIdProgressBar), PBM_GETRANGE, FALSE, 0), 200);
  q.Screenshot(L"quorvel-start.png");
  // Drivers present: no prompt.
  EXPECT_EQ(q.WaitBox(1200), nullptr);

  // First choice: no memory yet; the Logs folder is made and then holds the folder.
  ASSERT_FALSE(Exists(work + L"\\Logs"));
  q.Choose(work + L"\\pkgs\\ctrl.zafe_sup");
  EXPECT_TRUE(WaitUntil([&] { return q.Visible(kIdSelectPathLbl); }, 5000));
  EXPECT_EQ(q.ItemText(kIdSelectPathLbl), work + L"\\pkgs\\ctrl.zafe_sup");
  EXPECT_TRUE(q.Enabled(kIdUpdateBtn));
  EXPECT_EQ(ReadFileText(work + L"\\Logs\\LastPath.txt"), Utf8(work + L"\\pkgs"));

  // A run to success; the last chunk carries byte counts and the result together.
  const std::vector<std::string> chunks = {"VUVArer update tool\r\nopen Hex file ctrl.hex\r\n", "Erasing sector 0\r\n",
                                           "Erasing sector 1\r\n", "Writing byte 32768 / 65536 \r\n",
                                           "Writing byte 65536 / 65536 \r\nSystem update successful\r\n"};
  std::string script, expected;
  for (const std::string &c : chunks) {
    std::string esc;
    for (char ch : c) esc += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
    script += "300\t" + esc + "\n";
    expected += c;
  }
  Script(script);
  q.Click(kIdUpdateBtn);
  std::set<int> seen;
  HWND box = nullptr;
  WaitUntil(
      [&] {
        seen.insert(q.Progress());
        box = q.WaitBox(0);
        return box != nullptr;
      },
      20000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Quorvel::BoxText(box), L"Controller Successfully Updated");
  EXPECT_EQ(Text(GetDlgItem(box, kIdOkButton)), L"OK");
  EXPECT_NE(GetDlgItem(box, kIdMessageIcon), nullptr);
  EXPECT_EQ(q.Progress(), 200);
  // The bar follows the keywords (when the machine is slow, two chunks may come as one).
  EXPECT_TRUE(seen.count(6));
  EXPECT_TRUE(seen.count(8) || seen.count(10));
  EXPECT_TRUE(seen.lower_bound(100) != seen.end() && *seen.lower_bound(100) <= 110);
  Quorvel::Press(box, kIdOkButton);
  EXPECT_TRUE(WaitUntil([&] { return q.Progress() == 0; }, 5000));
  EXPECT_EQ(Utf8(q.ItemText(kIdTextArea)), expected);
  const std::vector<std::string> args = ToolArgs();
  ASSERT_EQ(args.size(), 5u) << ReadFileText(work + L"\\VUVArer\\VUVArer.args.txt");
  EXPECT_EQ(args[1], "-p");
  EXPECT_EQ(args[2], Utf8(work + L"\\pkgs\\ctrl.zafe_sup"));
  EXPECT_EQ(args[3], "-i");
  EXPECT_EQ(args[4], ".\\VUVArer\\zelpeak2.dll");
  q.Screenshot(L"quorvel-after-run.png");
  q.Close();
}

TEST_F(QuorvelGui, PromptInstallersDocumentsMemoryBlankPathAndFailure) {
  SetPeak(false);
  CreateDirectoryW((work + L"\\Logs").c_str(), nullptr);
  WriteFileText(work + L"\\Logs\\LastPath.txt", Utf8(work + L"\\pkgs"));
  const std::wstring docs[] = {work + L"\\Quorvel Resources\\RevedezUrizaveRarirezereda.pdf",
                               work + L"\\Quorvel Resources\\PEAKInstallInstructions.pdf"};
  CreateDirectoryW((work + L"\\Quorvel Resources").c_str(), nullptr);
  for (const std::wstring &d : docs) WriteFileText(d, "%PDF-1.4\n");
  PdfViewer viewer;
  Quorvel q(work);
  ASSERT_NE(q.main, nullptr);

  // The prompt comes about 500 ms after the window opened.
  HWND prompt = q.WaitBox(10000);
  const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - q.opened).count();
  ASSERT_NE(prompt, nullptr);
  if (!q.taskBarFailed) {
    EXPECT_GE(after, 400);
  }
  EXPECT_EQ(Utf8(Quorvel::BoxText(prompt)),
            "CAN Drivers are missing from you computer and will be installed now. If the installer does not "
            "automatically launch, start it by double clicking pcan-usb\\Flash_Installer\\Setup.exe and "
            "pcan-usb\\PeakOemDrv.exe within the Quorvel folder.");
  EXPECT_NE(GetDlgItem(prompt, kIdMessageIcon), nullptr);
  Quorvel::Press(prompt, kIdOkButton);
  EXPECT_TRUE(WaitUntil([&] { return Exists(work + L"\\pcan-usb\\Flash_Installer\\Setup.args.txt"); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return Exists(work + L"\\pcan-usb\\PeakOemDrv.args.txt"); }, 10000));
  // Both documents open in their application, which comes in front of the window and takes
  // the foreground (the fake viewer does not take it by itself).
  std::vector<HWND> shown;
  for (const std::wstring &d : docs) {
    HWND w = viewer.WaitWindow(d);
    ASSERT_NE(w, nullptr) << Utf8(d);
    EXPECT_TRUE(WaitUntil([&] { return Above(w, q.main); }, 5000)) << Utf8(d);
    shown.push_back(w);
  }
  EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == shown[0] || GetForegroundWindow() == shown[1]; }, 5000));
  EXPECT_EQ(q.WaitBox(500), nullptr);  // everything started: no box

  // The dialog starts in the remembered folder: a bare name is found there.
  q.Choose(L"ctrl.zafe_sup");
  EXPECT_TRUE(WaitUntil([&] { return q.Visible(kIdSelectPathLbl); }, 5000));
  EXPECT_EQ(q.ItemText(kIdSelectPathLbl), work + L"\\pkgs\\ctrl.zafe_sup");

  // A path with blanks: the tool runs on the copy in the application-data folder.
  const std::wstring chosen = work + L"\\my pkgs\\ctrl v2.zafe_sup";
  const std::wstring copy = Special(CSIDL_APPDATA) + L"\\ctrl v2.zafe_sup";
  q.Choose(chosen);
  EXPECT_TRUE(WaitUntil([&] { return q.ItemText(kIdSelectPathLbl) == chosen; }, 5000));
  EXPECT_TRUE(Exists(copy));
  EXPECT_EQ(ReadFileText(work + L"\\Logs\\LastPath.txt"), Utf8(work + L"\\my pkgs"));

  // A run to failure; the pipe cuts the keyword in two.
  Script("300\tErasing sector 0\\r\\n\n300\tCould not upd\n300\tate system\\r\\n\n");
  q.Click(kIdUpdateBtn);
  HWND box = q.WaitBox(20000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Quorvel::BoxText(box), L"Update Failed");
  EXPECT_EQ(q.Progress(), 0);
  Quorvel::Press(box, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
  const std::vector<std::string> args = ToolArgs();
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[2], Utf8(copy));  // one argument, blanks and all
  EXPECT_EQ(args[4], ".\\VUVArer\\zelpeak2.dll");

  // Closing the window deletes the copy.
  q.Close();
  EXPECT_FALSE(Exists(copy));
}

TEST_F(QuorvelGui, DismissedPromptCancelAndLongRun) {
  SetPeak(false);
  Quorvel q(work);
  ASSERT_NE(q.main, nullptr);
  HWND prompt = q.WaitBox(10000);
  ASSERT_NE(prompt, nullptr);
  PostMessageW(prompt, WM_CLOSE, 0, 0);  // closed without OK
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(prompt); }, 5000));
  Sleep(1000);
  EXPECT_FALSE(Exists(work + L"\\pcan-usb\\Flash_Installer\\Setup.args.txt"));
  EXPECT_FALSE(Exists(work + L"\\pcan-usb\\PeakOemDrv.args.txt"));

  // Choose, then cancel: Update disabled, label hidden, memory kept.
  q.Choose(work + L"\\pkgs\\ctrl.zafe_sup");
  EXPECT_TRUE(WaitUntil([&] { return q.Enabled(kIdUpdateBtn); }, 5000));
  q.Choose(L"");
  // The window changes the button and the label one after the other: wait for both.
  EXPECT_TRUE(WaitUntil([&] { return !q.Enabled(kIdUpdateBtn) && !q.Visible(kIdSelectPathLbl); }, 5000));
  EXPECT_EQ(ReadFileText(work + L"\\Logs\\LastPath.txt"), Utf8(work + L"\\pkgs"));

  // A long run: all of the output arrives and the window answers throughout.
  q.Choose(work + L"\\pkgs\\ctrl.zafe_sup");
  ASSERT_TRUE(WaitUntil([&] { return q.Enabled(kIdUpdateBtn); }, 5000));
  const std::string line = "Writing block 0123456789abcdef at 0x0000 (bytes without counts)\r\n";
  const int lines = 16000;  // ~1 MB
  Script("repeat\t" + std::to_string(lines) +
         "\tWriting block 0123456789abcdef at 0x0000 (bytes without counts)\\r\\n\n"
         "0\tSystem update successful\\r\\n\n");
  q.Click(kIdUpdateBtn);
  HWND box = nullptr;
  int answered = 0;
  WaitUntil(
      [&] {
        EXPECT_TRUE(q.Responsive());
        ++answered;
        box = q.WaitBox(0);
        return box != nullptr;
      },
      60000);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Quorvel::BoxText(box), L"Controller Successfully Updated");
  PostMessageW(box, WM_CLOSE, 0, 0);  // dismissed: the bar stays at the maximum
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
  EXPECT_EQ(q.Progress(), 200);
  const std::wstring text = q.ItemText(kIdTextArea);
  EXPECT_EQ(text.size(), line.size() * lines + std::string("System update successful\r\n").size());
  std::printf("long run: %zu characters, window answered %d times\n", text.size(), answered);
}

// An installer that cannot be started is named in a box; the other one still starts.
TEST_F(QuorvelGui, InstallersThatCannotStartAreNamed) {
  SetPeak(false);
  const std::wstring first = work + L"\\pcan-usb\\Flash_Installer\\Setup.exe";
  const std::wstring second = work + L"\\pcan-usb\\PeakOemDrv.exe";
  struct Case {
    const char *name;
    const char *program;
    bool secondMissing;
    std::wstring box;
    bool firstStarted;
  } cases[] = {
      {"elevation refused", QUORVEL_START_REFUSED, false, L"Could not start " + first + L"\nCould not start " + second,
       false},
      {"second installer missing", QUORVEL_EXE, true, L"Could not start " + second, true},
  };
  for (const Case &c : cases) {
    DeleteFileW((work + L"\\pcan-usb\\Flash_Installer\\Setup.args.txt").c_str());
    if (c.secondMissing) DeleteFileW(second.c_str());
    Quorvel q(work, c.program);
    ASSERT_NE(q.main, nullptr) << c.name;
    HWND prompt = q.WaitBox(10000);
    ASSERT_NE(prompt, nullptr) << c.name;
    Quorvel::Press(prompt, kIdOkButton);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = q.WaitBox(0)) != nullptr && box != prompt; }, 10000)) << c.name;
    EXPECT_EQ(Quorvel::BoxText(box), c.box) << c.name;
    EXPECT_EQ(Text(box), L"Quorvel") << c.name;
    Quorvel::Press(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000)) << c.name;
    if (c.firstStarted) {
      EXPECT_TRUE(WaitUntil([&] { return Exists(work + L"\\pcan-usb\\Flash_Installer\\Setup.args.txt"); }, 10000))
          << c.name;
    } else {
      EXPECT_FALSE(Exists(work + L"\\pcan-usb\\Flash_Installer\\Setup.args.txt")) << c.name;
    }
    q.Close();
  }
}

}  // namespace
}  // namespace quorvel::test
