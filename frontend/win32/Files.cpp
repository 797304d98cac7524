#include "Files.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "PathText.h"
#include "Utf.h"

namespace quorvel::win {
namespace {
std::string SpecialFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return {};
  }
  return Narrow(path);
}
}  // namespace

std::string Files::WorkingDirectory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring w(n, L'\0');
  w.resize(GetCurrentDirectoryW(n, w.data()));
  return Narrow(w);
}

std::string Files::ApplicationsFolder() {
  return SpecialFolder(CSIDL_PROGRAM_FILES);
}

std::string Files::DocumentsFolder() {
  return SpecialFolder(CSIDL_PERSONAL);
}

std::string Files::AppDataFolder() {
  return SpecialFolder(CSIDL_APPDATA);
}

bool Files::Exists(const std::string &path) {
  return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Files::FileExists(const std::string &path) {
  const DWORD a = GetFileAttributesW(Widen(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Files::CreateFolder(const std::string &path) {
  return CreateDirectoryW(Widen(path).c_str(), nullptr) != FALSE;
}

CopyResult Files::CopyInto(const std::string &file, const std::string &folder) {
  const std::wstring target = Widen(JoinPath(folder, FileNameOf(file)));
  if (CopyFileW(Widen(file).c_str(), target.c_str(), TRUE)) {
    return CopyResult::Ok;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? CopyResult::TargetExists : CopyResult::Failed;
}

bool Files::Delete(const std::string &path) {
  return DeleteFileW(Widen(path).c_str()) != FALSE;
}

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
  while ((ok = ReadFile(h, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
    text.append(buffer, got);
  }
  CloseHandle(h);
  if (!ok) {
    return std::nullopt;
  }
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

void Files::OpenWithApp(const std::string &path) {
  const std::wstring file = Widen(path);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
}

}  // namespace quorvel::win
