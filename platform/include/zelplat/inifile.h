// INI file access with the Windows private-profile rules, the same on every platform.
#pragma once

#include <string>

namespace zelplat {

// Every call reads the file anew; a write rewrites it whole. Section and key names compare
// case-insensitively; blanks around names and values are dropped, and one pair of matching
// quotes around a value is removed. Lines starting with ';' are comments. The first of
// repeated sections or keys counts. A missing or unreadable file reads as empty.
// A bare file name (no folder part) lives in the Windows directory (zelplat/windirs.h); a
// name in Windows form (backslashes) works on Linux too.
class IniFile {
 public:
  explicit IniFile(std::string path);

  std::string ReadString(const std::string &section, const std::string &key, const std::string &def) const;
  // The text as an integer: decimal, or hexadecimal after "$" or "0x"; def when it is no
  // 32-bit integer.
  int ReadInteger(const std::string &section, const std::string &key, int def) const;
  // ReadInteger != 0.
  bool ReadBool(const std::string &section, const std::string &key, bool def) const;

  // Writes "key=value" into the section (created at the end of the file when missing). The file
  // is replaced only once the new one is complete. False when the file cannot be written or a
  // name or value is unusable (empty section or key, line breaks, '=' in a key, ']' in a section).
  bool WriteString(const std::string &section, const std::string &key, const std::string &value);
  bool WriteInteger(const std::string &section, const std::string &key, int value);
  bool WriteBool(const std::string &section, const std::string &key, bool value);

  bool SectionExists(const std::string &section) const;

  // The name given to the constructor.
  const std::string &FileName() const { return path_; }

  // The path the file functions use: bare names in the Windows directory, native separators.
  std::string ResolvedPath() const;

 private:
  std::string path_;
};

// Text to integer as the INI reader takes it: optional blanks, optional sign, then decimal
// digits, or hexadecimal digits after "$" or "0x"/"0X". False when not a 32-bit integer.
bool ParseIniInteger(const std::string &text, int &value);

}  // namespace zelplat
