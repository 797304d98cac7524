/*
 * Carries out the desktop layer's file work through the wide-character Win32 API, converting paths
 * with Widen and results with Narrow, and reports failure through return values. OpenWithApp hands
 * a document to its program through the shell and records the started process in g_opening. A
 * thread timer then runs BringOpenedToFront, which looks for that process's main window and raises
 * it. It drops the entry once the window is found, the process ends or the deadline passes, and it
 * kills the timer when the list is empty.
 */
#include "Files.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "PathText.h"
#include "Utf.h"

namespace quorvel::win {
namespace {
std::string SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // On failure the caller gets an empty string.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return {};
  }
  return Narrow(path);
}
}  // namespace

std::string Files::WorkingDirectory() {
  // The first call returns the size including the terminator; the second returns the length
  // without it, which the resize keeps.
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring w(n, L'\0');
  w.resize(GetCurrentDirectoryW(n, w.data()));
  return Narrow(w);
}

std::string Files::ApplicationsFolder() { return SpecialFolder(CSIDL_PROGRAM_FILES); }

std::string Files::DocumentsFolder() { return SpecialFolder(CSIDL_PERSONAL); }

std::string Files::AppDataFolder() { return SpecialFolder(CSIDL_APPDATA); }

bool Files::Exists(const std::string &path) {
  return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Directories are excluded, so a folder gives false here but true in Exists.
bool Files::FileExists(const std::string &path) {
  const DWORD a = GetFileAttributesW(Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Files::CreateFolder(const std::string &path) { return CreateDirectoryW(Widen(path).c_str(), nullptr) != FALSE; }

CopyResult Files::CopyInto(const std::string &file, const std::string &folder) {
  const std::wstring target = Widen(JoinPath(folder, FileNameOf(file)));
  // With fail-if-exists set to TRUE an existing target is kept, and the error code tells that case
  // apart from the others.
  if (CopyFileW(Widen(file).c_str(), target.c_str(), TRUE)) {
    return CopyResult::Ok;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CopyResult::TargetExists : CopyResult::Failed;
}

bool Files::Delete(const std::string &path) { return DeleteFileW(Widen(path).c_str()) != FALSE; }

std::optional<std::string> Files::ReadText(const std::string &path) {
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  bool ok = true;
  // ok records a failed ReadFile, so partial text is discarded; a zero-byte read marks the end of
  // the file.
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
    text.append(buffer, got);
  }
  CloseHandle(h);
  if (!ok) {
    return std::nullopt;
  }
  // A leading UTF-8 byte order mark is dropped.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);
  }
  return text;
}

bool Files::WriteText(const std::string &path, const std::string &text) {
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == text.size();
}

// Documents handed to their application, until its window came to the front. Only the
// window's thread touches this list: the thread timer below runs in its event loop.
namespace {
// The entry owns the process handle, which is closed when the entry is erased.
struct Opening {
  HANDLE process;
  ULONGLONG deadline;
};
std::vector<Opening> g_opening;
// Zero while no timer runs; with a null window, SetTimer returns the id that KillTimer needs.
UINT_PTR g_frontTimer = 0;
constexpr UINT kFrontPollMs = 100;
constexpr ULONGLONG kFrontWaitMs = 15000;  // a viewer that shows no window by then is left alone

struct WindowQuery {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK MatchMainWindow(HWND w, LPARAM lp) {
  auto *q = reinterpret_cast<WindowQuery *>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == q->pid && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == nullptr) {
    q->found = w;
    return FALSE;
  }
  return TRUE;
}

// The first visible, unowned top-level window of the process.
HWND MainWindowOf(DWORD pid) {
  WindowQuery q{pid, nullptr};
  EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

// Runs from the message loop of the thread that set the timer.
void CALLBACK BringOpenedToFront(HWND, UINT, UINT_PTR, DWORD) {
  const ULONGLONG now = GetTickCount64();
  for (auto it = g_opening.begin(); it != g_opening.end();) {
    HWND w = MainWindowOf(GetProcessId(it->process));
    const bool ended = WaitForSingleObject(it->process, 0) == WAIT_OBJECT_0;
    if (w != nullptr) {
      if (IsIconic(w)) {
        ShowWindow(w, SW_RESTORE);
      }
      SetForegroundWindow(w);
    }
    // An entry is dropped once its window was raised, its process ended or kFrontWaitMs passed, so
    // each window is brought forward at most once.
    if (w != nullptr || ended || now >= it->deadline) {
      CloseHandle(it->process);
      it = g_opening.erase(it);
    } else {
      ++it;
    }
  }
  if (g_opening.empty() && g_frontTimer != 0) {
    KillTimer(nullptr, g_frontTimer);
    g_frontTimer = 0;
  }
}
}  // namespace

void Files::OpenWithApp(const std::string &path) {
  // A viewer that is already running may come forward by itself...
  AllowSetForegroundWindow(ASFW_ANY);
  const std::wstring file = Widen(path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC finishes the launch before the call returns; NOCLOSEPROCESS returns the started
  // process in hProcess, which stays null when no new process was started for the file.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info) || info.hProcess == nullptr) {
    return;
  }
  // ... and one that it started is brought forward once its window shows, without holding
  // up this window meanwhile.
  if (g_frontTimer == 0) {
    g_frontTimer = SetTimer(nullptr, 0, kFrontPollMs, BringOpenedToFront);
  }
  // Without a timer no code would close the handle, so it is closed here.
  if (g_frontTimer == 0) {
    CloseHandle(info.hProcess);
    return;
  }
  g_opening.push_back({info.hProcess, GetTickCount64() + kFrontWaitMs});
}

}  // namespace quorvel::win
