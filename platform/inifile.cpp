#include "zelplat/inifile.h"

#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

#include "zelplat/file.h"
#include "zelplat/windirs.h"

namespace zelplat {
namespace {

std::string Trim(const std::string &s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) {
    ++b;
  }
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) {
    --e;
  }
  return s.substr(b, e - b);
}

bool EqualNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

struct Line {
  std::string text;  // without its line end
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed and unquoted
};

struct Content {
  std::vector<Line> lines;
  bool crlf = true;  // the file's own line end; new files get CR LF
};

Line Classify(const std::string &text) {
  Line line;
  line.text = text;
  std::string t = Trim(text);
  if (t.empty() || t[0] == ';') {
    return line;
  }
  if (t[0] == '[') {
    size_t close = t.find(']');
    line.kind = Line::kSection;
    line.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  size_t eq = t.find('=');
  if (eq == std::string::npos) {
    return line;
  }
  line.kind = Line::kKey;
  line.name = Trim(t.substr(0, eq));
  std::string v = Trim(t.substr(eq + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  line.value = v;
  return line;
}

Content Load(const std::string &path) {
  Content c;
  std::string data;
  if (ReadWholeFile(path, data) != ReadStatus::kOk) {
    return c;
  }
  if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
      static_cast<unsigned char>(data[2]) == 0xBF) {
    data.erase(0, 3);
  }
  size_t firstLf = data.find('\n');
  if (firstLf != std::string::npos && (firstLf == 0 || data[firstLf - 1] != '\r')) {
    c.crlf = false;
  }
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) {
      end = data.size();
    }
    std::string text = data.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
    }
    c.lines.push_back(Classify(text));
    start = end + 1;
  }
  return c;
}

// Index of the first line of the section, or npos.
size_t FindSection(const Content &c, const std::string &section) {
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (c.lines[i].kind == Line::kSection && EqualNoCase(c.lines[i].name, section)) {
      return i;
    }
  }
  return std::string::npos;
}

bool HasLineBreak(const std::string &s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

bool ParseIniInteger(const std::string &text, int &value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) {
    return false;
  }
  std::uint64_t acc = 0;
  for (; i < text.size(); ++i) {
    int digit;
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (std::isdigit(ch)) {
      digit = ch - '0';
    } else if (base == 16 && std::isxdigit(ch)) {
      digit = std::tolower(ch) - 'a' + 10;
    } else {
      return false;
    }
    acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (acc > 0xFFFFFFFFull) {
      return false;
    }
  }
  if (base == 16) {
    // Hexadecimal covers the full 32 bits ($FFFFFFFF is -1).
    std::uint32_t bits = static_cast<std::uint32_t>(acc);
    if (negative) {
      bits = 0u - bits;
    }
    value = static_cast<int>(bits);
    return true;
  }
  if (negative ? acc > 0x80000000ull : acc > 0x7FFFFFFFull) {
    return false;
  }
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(acc)) : static_cast<int>(acc);
  return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ResolvedPath() const {
  if (IsBareFileName(path_)) {
    std::string dir = GetWindowsDirectory();
    char sep = dir.find('\\') != std::string::npos ? '\\' : '/';
    return NativePath(dir + sep + path_);
  }
  return NativePath(path_);
}

std::string IniFile::ReadString(const std::string &section, const std::string &key, const std::string &def) const {
  Content c = Load(ResolvedPath());
  size_t s = FindSection(c, section);
  if (s == std::string::npos) {
    return def;
  }
  for (size_t i = s + 1; i < c.lines.size() && c.lines[i].kind != Line::kSection; ++i) {
    if (c.lines[i].kind == Line::kKey && EqualNoCase(c.lines[i].name, key)) {
      return c.lines[i].value;
    }
  }
  return def;
}

int IniFile::ReadInteger(const std::string &section, const std::string &key, int def) const {
  int value = 0;
  return ParseIniInteger(ReadString(section, key, ""), value) ? value : def;
}

bool IniFile::ReadBool(const std::string &section, const std::string &key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const std::string &section) const {
  return FindSection(Load(ResolvedPath()), section) != std::string::npos;
}

bool IniFile::WriteString(const std::string &section, const std::string &key, const std::string &value) {
  std::string sec = Trim(section);
  std::string k = Trim(key);
  if (sec.empty() || k.empty() || HasLineBreak(sec) || HasLineBreak(k) || HasLineBreak(value) ||
      sec.find(']') != std::string::npos || k.find('=') != std::string::npos || k[0] == '[' || k[0] == ';') {
    return false;
  }
  const std::string path = ResolvedPath();
  Content c = Load(path);
  Line entry = Classify(k + "=" + value);
  size_t s = FindSection(c, sec);
  if (s == std::string::npos) {
    if (!c.lines.empty() && !Trim(c.lines.back().text).empty()) {
      c.lines.push_back(Classify(""));
    }
    c.lines.push_back(Classify("[" + sec + "]"));
    c.lines.push_back(entry);
  } else {
    size_t insertAt = s + 1;
    bool replaced = false;
    for (size_t i = s + 1; i < c.lines.size() && c.lines[i].kind != Line::kSection; ++i) {
      if (c.lines[i].kind == Line::kKey && EqualNoCase(c.lines[i].name, k)) {
        c.lines[i] = entry;
        replaced = true;
        break;
      }
      if (!Trim(c.lines[i].text).empty()) {
        insertAt = i + 1;
      }
    }
    if (!replaced) {
      c.lines.insert(c.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }
  }
  std::string out;
  for (size_t i = 0; i < c.lines.size(); ++i) {
    out += c.lines[i].text;
    out += c.crlf ? "\r\n" : "\n";
  }
  return ReplaceFileContents(path, out) == ReplaceStatus::kOk;
}

bool IniFile::WriteInteger(const std::string &section, const std::string &key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string &section, const std::string &key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

}  // namespace zelplat
