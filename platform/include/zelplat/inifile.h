// INI file access with the Windows private-profile rules, the same on every platform.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zelplat {

// The file is read and parsed once, when the object is made; reads come from that content and
// writes change it, and UpdateFile() puts the changed content back into the file. So a load
// or a save costs one pass over the file, whatever the number of keys.
//
// Section and key names compare case-insensitively; blanks around names and values are
// dropped, and one pair of matching quotes around a value is removed. Lines starting with ';'
// are comments. The first of repeated sections or keys counts. A missing or unreadable file
// reads as empty. A bare file name (no folder part) lives in the Windows directory
// (zelplat/windirs.h); a name in Windows form (backslashes) works on Linux too.
//
// One thread at a time.
class IniFile {
 public:
  explicit IniFile(std::string path);
  ~IniFile();
  IniFile(IniFile &&other) noexcept;
  IniFile &operator=(IniFile &&other) noexcept;
  IniFile(const IniFile &) = delete;
  IniFile &operator=(const IniFile &) = delete;

  std::string ReadString(const std::string &section, const std::string &key, const std::string &def) const;
  // The text as an integer: decimal, or hexadecimal after "$" or "0x"; def when it is no
  // 32-bit integer.
  int ReadInteger(const std::string &section, const std::string &key, int def) const;
  // ReadInteger != 0.
  bool ReadBool(const std::string &section, const std::string &key, bool def) const;
  // The names of the section's keys in file order, each once; empty for a missing section.
  std::vector<std::string> ReadSection(const std::string &section) const;
  // True when the section holds at least one key (a bare header does not count).
  bool SectionExists(const std::string &section) const;

  // Sets "key=value" in the section (created at the end of the file when missing). False,
  // changing nothing, when a name or value is unusable (empty section or key, line breaks,
  // '=' in a key, ']' in a section).
  bool WriteString(const std::string &section, const std::string &key, const std::string &value);
  bool WriteInteger(const std::string &section, const std::string &key, int value);
  bool WriteBool(const std::string &section, const std::string &key, bool value);

  // Writes the content back when a write has changed it; the file is replaced only once the
  // new one is complete. False when the file cannot be written (the content stays changed).
  bool UpdateFile();

  // The name given to the constructor.
  const std::string &FileName() const { return path_; }

  // The path the file functions use: bare names in the Windows directory, native separators.
  std::string ResolvedPath() const;

 private:
  struct Content;

  std::string path_;
  std::unique_ptr<Content> content_;
};

// Text to integer as the INI reader takes it: optional blanks, optional sign, then decimal
// digits, or hexadecimal digits after "$" or "0x"/"0X". False when not a 32-bit integer.
bool ParseIniInteger(const std::string &text, int &value);

}  // namespace zelplat
