// Stands in for the update tool (and, built without a console and copied under other names,
// for the driver installers).
// Records its command line and arguments beside itself, then plays the script beside itself:
// one step a line, "<pause ms>\t<text>" writes the text (\n, \r, \t escaped) and pauses;
// "repeat\t<count>\t<text>" writes the text count times without pause.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {
std::wstring Folder() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p;
}

std::string Unescape(const std::string &s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

void Write(HANDLE out, const std::string &text) {
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
}  // namespace

int main() {
  const std::wstring self = Folder();  // full path of this program
  const std::wstring base = self.substr(0, self.size() - 4);
  // Marker and command line.
  if (FILE *f = _wfopen((base + L".args.txt").c_str(), L"wb")) {
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 0; i < argc; ++i) {
      const std::wstring a = argv[i];
      std::string u(a.size() * 3 + 1, '\0');
      u.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, a.c_str(), static_cast<int>(a.size()), u.data(),
                                                            static_cast<int>(u.size()), nullptr, nullptr)));
      std::fputs((u + "\n").c_str(), f);
    }
    LocalFree(argv);
    fclose(f);
  }
  FILE *script = _wfopen((base + L".script.txt").c_str(), L"rb");
  if (script == nullptr) {
    return 0;
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  char line[65536];
  while (fgets(line, sizeof line, script) != nullptr) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    const std::size_t tab = l.find('\t');
    if (tab == std::string::npos) continue;
    const std::string head = l.substr(0, tab);
    if (head == "repeat") {
      const std::size_t tab2 = l.find('\t', tab + 1);
      const long count = std::strtol(l.substr(tab + 1, tab2 - tab - 1).c_str(), nullptr, 10);
      const std::string text = Unescape(l.substr(tab2 + 1));
      for (long i = 0; i < count; ++i) Write(out, text);
    } else {
      Write(out, Unescape(l.substr(tab + 1)));
      Sleep(static_cast<DWORD>(std::strtol(head.c_str(), nullptr, 10)));
    }
  }
  fclose(script);
  return 0;
}
