/*
 * Keeps one INI file in memory as an array of sections, each holding an array of keys, and moves
 * it between disk and memory. The constructor runs prv_Load. It reads all lines in two passes,
 * first counting and then filling, and gives pending comment lines to the header or key that
 * follows them. Reads go through prv_GetSection and prv_GetKey, which are case-insensitive linear
 * searches, and fall back to the caller's default. Writes go through prv_SetValue, which checks
 * the text, creates the section when needed and sets mq_Changed. UpdateFile turns the arrays back
 * into text with CR LF line ends and replaces the file, and the destructor calls it while
 * mq_Changed is still set.
 */
#include "Czclinifile.h"

#include <exception>
#include <string>
#include <vector>

#include "zelplat/file.h"

namespace ZELCL {

namespace {

// The texts this class throws itself, as const char pointers rather than std::exception objects.
const char kUpdateFailed[] = "CDataFile::UpdateFile failed !";
const char kEraseFailed[] = "CDataFile::EraseSection failed !";
const char kBadWrite[] = "CDataFile::SetValue failed: line break or \"=\" in key, or line break in section or value !";

// What prv_GetValue refers to for a missing key.
const C_ZCLString &EmptyString() {
  // A function-local static outlives every call, so the reference prv_GetValue returns for a
  // missing key stays valid after the call.
  static const C_ZCLString empty;
  return empty;
}

// Copies the full stored length, so a CR or LF after an embedded NUL is still found.
bool HasLineBreak(const C_ZCLString &text) {
  const std::string s(text.data(), text.Length());
  return s.find_first_of("\r\n") != std::string::npos;
}

// Text that would be read back as something else than the key name it is meant to be.
bool IsBadKeyName(const C_ZCLString &key) {
  // Pos is 1-based and gives 0 when the text is absent. After trimming, index 1 is the first
  // visible character, so " ;x" is refused because prv_Load would read ";x" back as a comment. An
  // empty key passes.
  if (HasLineBreak(key) || key.Pos("=") != 0) return true;
  const C_ZCLString trimmed = key.Trim();
  return !trimmed.IsEmpty() && (trimmed[1] == ';' || trimmed[1] == '[');
}

void AppendText(std::string &out, const C_ZCLString &text) { out.append(text.data(), text.Length()); }

}  // namespace

// mq_Changed starts false, so an object that is only read never rewrites the file.
C_ZCLIniFile::C_ZCLIniFile(const C_ZCLString &fileName) : mq_Changed(false), mc_FileName(fileName) {
  prv_Load(fileName);
}

// When the write fails and no other exception is in flight, the text is rethrown, which is why the
// destructor is declared noexcept(false).
C_ZCLIniFile::~C_ZCLIniFile() noexcept(false) {
  if (!mq_Changed) return;
  try {
    UpdateFile();
  } catch (...) {
    // A second exception while one unwinds the stack would end the program.
    if (std::uncaught_exceptions() == 0) throw kUpdateFailed;
  }
}

bool C_ZCLIniFile::prv_Load(const C_ZCLString &fileName) {
  C_ZCLStringList lines;
  lines.LoadFromFile(fileName);
  const std::int32_t count = lines.Strings.Length();

  // First pass: trim every line and count sections and keys, so that the arrays are sized
  // once (growing them one by one copies every key again and again).
  std::vector<std::int32_t> keyCounts;
  for (std::int32_t i = 0; i < count; ++i) {
    C_ZCLString &line = lines.Strings[i];
    // Lines are trimmed in place here, and the second pass relies on that, so an indented header
    // or comment is still recognised.
    line = line.Trim();
    // Blank and ';' lines add no entries; they only become comments in the second pass.
    if (line.IsEmpty() || line[1] == ';') continue;
    if (line[1] == '[') {
      keyCounts.push_back(0);
    } else if (line[1] != '=' && line.Pos("=") != 0) {
      // Keys in front of the first header: a section without a name, written back the same way.
      if (keyCounts.empty()) keyCounts.push_back(0);
      // The counted lines are exactly those the second pass stores: after trimming, a line with
      // '=' past its first character yields a non-empty key name. "port=80" counts, while "=80"
      // and "flag" do not, so key++ below never passes the size set here.
      ++keyCounts.back();
    }
  }
  const std::int32_t first = mc_Sections.Length();
  mc_Sections.SetLength(first + static_cast<std::int32_t>(keyCounts.size()));
  for (std::size_t s = 0; s < keyCounts.size(); ++s) {
    mc_Sections[first + static_cast<std::int32_t>(s)].c_Keys.SetLength(keyCounts[s]);
  }

  // Second pass: fill them in file order.
  C_ZCLString comment;
  // Starts one before first, so the first header moves to index first, and a key before any header
  // also lands there through the check below.
  std::int32_t section = first - 1;
  std::int32_t key = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const C_ZCLString &line = lines.Strings[i];
    if (line.IsEmpty()) continue;
    const char character = line[1];
    if (character == ';') {
      // Consecutive comment lines collect as ";a\n;b\n" until a header or key takes them.
      comment += line;
      comment += "\n";
    } else if (character == '[') {
      // "[Main]" gives SubString(2, 5) = "Main]". Pos finds ']' at 5 and Delete removes it,
      // leaving "Main". Without a ']' the rest of the line becomes the name.
      C_ZCLString name = line.SubString(2, line.Length() - 1);
      const unsigned long close = name.Pos("]");
      if (close != 0) name.Delete(close, 1);
      ++section;
      key = 0;
      mc_Sections[section].c_Name = name;
      mc_Sections[section].c_Comment = comment;
      // Cleared so the next header or key does not get the same comment again.
      comment = C_ZCLString();
    } else {
      C_ZCLString name;
      C_ZCLString value;
      prv_GetNextPair(line, name, value);
      // A line with no '=' gives an empty name and is dropped, which matches the first pass.
      if (name.IsEmpty()) continue;
      if (section < first) section = first;  // the section without a name
      C_ZCLIniKey &entry = mc_Sections[section].c_Keys[key++];
      entry.c_Name = name;
      entry.c_Value = value;
      entry.c_Comment = comment;
      comment = C_ZCLString();
    }
  }
  return true;
}

// AnsiCompareIC compares upper-cased copies, so "main" finds "[MAIN]". With duplicate names, the
// first one wins.
C_ZCLIniSection *C_ZCLIniFile::prv_GetSection(const C_ZCLString &section) {
  for (std::int32_t i = 0; i < mc_Sections.Length(); ++i) {
    if (mc_Sections[i].c_Name.AnsiCompareIC(section) == 0) return &mc_Sections[i];
  }
  return nullptr;
}

C_ZCLIniKey *C_ZCLIniFile::prv_GetKey(const C_ZCLString &key, const C_ZCLString &section) {
  return prv_GetKey(key, prv_GetSection(section));
}

C_ZCLIniKey *C_ZCLIniFile::prv_GetKey(const C_ZCLString &key, C_ZCLIniSection *section) {
  // A missing section makes the key missing too, so the string overload can pass prv_GetSection's
  // result straight through.
  if (section == nullptr) return nullptr;
  ZCLDynamicArray<C_ZCLIniKey> &keys = section->c_Keys;
  for (std::int32_t i = 0; i < keys.Length(); ++i) {
    if (keys[i].c_Name.AnsiCompareIC(key) == 0) return &keys[i];
  }
  return nullptr;
}

const C_ZCLString &C_ZCLIniFile::prv_GetValue(const C_ZCLString &key, const C_ZCLString &section) {
  const C_ZCLIniKey *entry = prv_GetKey(key, section);
  // A missing key and a key with an empty value both give an empty text, so the Read methods treat
  // them alike.
  return entry == nullptr ? EmptyString() : entry->c_Value;
}

bool C_ZCLIniFile::prv_SetValue(const C_ZCLString &section, const C_ZCLString &key, const C_ZCLString &value) {
  // All three checks run before anything changes, so a refused write leaves memory and mq_Changed
  // untouched.
  if (HasLineBreak(section) || IsBadKeyName(key) || HasLineBreak(value)) {
    throw kBadWrite;
  }
  C_ZCLIniSection *target = prv_GetSection(section);
  if (target == nullptr) {
    // This is reached only after the lookup failed, so prv_CreateSection returns the new entry
    // here and not nullptr.
    target = prv_CreateSection(section, C_ZCLString());
  }
  mq_Changed = true;
  C_ZCLIniKey *entry = prv_GetKey(key, target);
  if (entry != nullptr) {
    entry->c_Value = value;
    // Replacing a value drops the key's comment, so UpdateFile writes no comment lines for it.
    entry->c_Comment = C_ZCLString();
  } else {
    ZCLDynamicArray<C_ZCLIniKey> &keys = target->c_Keys;
    // A new key goes to the end of its section, just as prv_CreateSection puts a new section at
    // the end of the file.
    keys.Grow(1);
    C_ZCLIniKey &added = keys[keys.HighIndex()];
    added.c_Name = key;
    added.c_Value = value;
  }
  return true;
}

C_ZCLIniSection *C_ZCLIniFile::prv_CreateSection(const C_ZCLString &section, const C_ZCLString &comment) {
  // Returns nullptr for a name that already exists, compared case-insensitively.
  if (prv_GetSection(section) != nullptr) return nullptr;
  mc_Sections.Grow(1);
  C_ZCLIniSection *created = &mc_Sections[mc_Sections.HighIndex()];
  created->c_Name = section;
  created->c_Comment = comment;
  mq_Changed = true;
  return created;
}

std::uint32_t C_ZCLIniFile::prv_SectionCount() const { return static_cast<std::uint32_t>(mc_Sections.Length()); }

void C_ZCLIniFile::prv_GetNextPair(const C_ZCLString &line, C_ZCLString &key, C_ZCLString &value) {
  const unsigned long at = line.Pos("=");
  if (at == 0) {
    key = C_ZCLString();
    value = C_ZCLString();
    return;
  }
  // For "port = 80", at is 6. The key is SubString(1, 5) = "port " and the value is SubString(7,
  // 3) = " 80", trimmed to "port" and "80". Only the first '=' splits, so a value may itself hold
  // '='.
  key = line.SubString(1, at - 1).Trim();
  value = line.SubString(at + 1, line.Length() - at).Trim();
}

// Trimming drops the line feed after the last comment line, so UpdateFile appends exactly one.
C_ZCLString C_ZCLIniFile::prv_CommentStr(const C_ZCLString &comment) { return comment.Trim(); }

C_ZCLString C_ZCLIniFile::ReadString(const C_ZCLString &section, const C_ZCLString &key,
                                     const C_ZCLString &defaultValue) {
  const C_ZCLString &value = prv_GetValue(key, section);
  // An existing key with an empty value also yields defaultValue.
  return value.IsEmpty() ? defaultValue : value;
}

int C_ZCLIniFile::ReadInteger(const C_ZCLString &section, const C_ZCLString &key, int defaultValue) {
  const C_ZCLString &value = prv_GetValue(key, section);
  if (value.IsEmpty()) return defaultValue;
  try {
    // ToInt throws its text as a const char pointer. In that case "true" or "FALSE", in any letter
    // case, gives 1 or 0, and other text such as "abc" gives defaultValue. "0x1F" converts to 31.
    return value.ToInt();
  } catch (const char *) {
    const C_ZCLString upper = value.UpperCase();
    if (upper == "TRUE") return 1;
    if (upper == "FALSE") return 0;
    return defaultValue;
  }
}

std::uint8_t C_ZCLIniFile::ReadUint8(const C_ZCLString &section, const C_ZCLString &key, std::uint8_t defaultValue) {
  const int result = ReadInteger(section, key, defaultValue);
  // ReadInteger gets the default as an int. A value outside 0..255, such as "300" or "-1", falls
  // back to defaultValue instead of being cut to 8 bits.
  return (result < 0 || result > 255) ? defaultValue : static_cast<std::uint8_t>(result);
}

std::uint16_t C_ZCLIniFile::ReadUint16(const C_ZCLString &section, const C_ZCLString &key, std::uint16_t defaultValue) {
  const int result = ReadInteger(section, key, defaultValue);
  return (result < 0 || result > 65535) ? defaultValue : static_cast<std::uint16_t>(result);
}

bool C_ZCLIniFile::ReadBool(const C_ZCLString &section, const C_ZCLString &key, bool defaultValue) {
  // Any non-zero number is true, so "2" and "TRUE" both read as true. Unreadable text gives the
  // default through ReadInteger.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double C_ZCLIniFile::ReadFloat(const C_ZCLString &section, const C_ZCLString &key, double defaultValue) {
  const C_ZCLString &value = prv_GetValue(key, section);
  if (value.IsEmpty()) return defaultValue;
  return value.ToDouble();
}

void C_ZCLIniFile::WriteString(const C_ZCLString &section, const C_ZCLString &key, const C_ZCLString &value) {
  // The value is trimmed to match how prv_GetNextPair reads it back; the section and key are
  // stored as given.
  prv_SetValue(section, key, value.Trim());
}

void C_ZCLIniFile::WriteInteger(const C_ZCLString &section, const C_ZCLString &key, int value) {
  C_ZCLString text;
  text.printf("%d", value);
  prv_SetValue(section, key, text);
}

void C_ZCLIniFile::WriteBool(const C_ZCLString &section, const C_ZCLString &key, bool value) {
  prv_SetValue(section, key, value ? "1" : "0");
}

void C_ZCLIniFile::WriteFloat(const C_ZCLString &section, const C_ZCLString &key, double value) {
  C_ZCLString text;
  // "%f" writes six decimals, so 1.5 is stored as "1.500000".
  text.printf("%f", value);
  prv_SetValue(section, key, text);
}

bool C_ZCLIniFile::SectionExists(const C_ZCLString &section) { return prv_GetSection(section) != nullptr; }

bool C_ZCLIniFile::ValueExists(const C_ZCLString &section, const C_ZCLString &key) {
  return prv_GetKey(key, section) != nullptr;
}

// Removes only the first section whose name matches case-insensitively, and throws kEraseFailed
// when none does. DeleteKey below stays silent in that case.
void C_ZCLIniFile::EraseSection(const C_ZCLString &section) {
  for (std::int32_t i = 0; i < mc_Sections.Length(); ++i) {
    if (mc_Sections[i].c_Name.AnsiCompareIC(section) == 0) {
      mc_Sections.Delete(i);
      return;
    }
  }
  throw kEraseFailed;
}

void C_ZCLIniFile::DeleteKey(const C_ZCLString &section, const C_ZCLString &key) {
  C_ZCLIniSection *target = prv_GetSection(section);
  if (target == nullptr) return;
  ZCLDynamicArray<C_ZCLIniKey> &keys = target->c_Keys;
  for (std::int32_t i = 0; i < keys.Length(); ++i) {
    if (keys[i].c_Name.AnsiCompareIC(key) == 0) {
      keys.Delete(i);
      return;
    }
  }
}

// list must not be null. Without append, the list is resized to exactly the key names and earlier
// entries are dropped. A missing section leaves the list untouched either way.
void C_ZCLIniFile::ReadSection(const C_ZCLString &section, C_ZCLStringList *list, bool append) {
  const C_ZCLIniSection *source = prv_GetSection(section);
  if (source == nullptr) return;
  const std::int32_t start = append ? list->Strings.Length() : 0;
  list->Strings.SetLength(start + source->c_Keys.Length());
  for (std::int32_t i = 0; i < source->c_Keys.Length(); ++i) {
    list->Strings[start + i] = source->c_Keys[i].c_Name;
  }
}

void C_ZCLIniFile::ReadSectionValues(const C_ZCLString &section, C_ZCLStringList *list, bool append) {
  const C_ZCLIniSection *source = prv_GetSection(section);
  if (source == nullptr) return;
  const std::int32_t start = append ? list->Strings.Length() : 0;
  list->Strings.SetLength(start + source->c_Keys.Length());
  for (std::int32_t i = 0; i < source->c_Keys.Length(); ++i) {
    const C_ZCLIniKey &key = source->c_Keys[i];
    // Each entry is "name=value" with no spaces around '=', the same form UpdateFile writes.
    list->Strings[start + i] = key.c_Name + "=" + key.c_Value;
  }
}

void C_ZCLIniFile::ReadSections(C_ZCLStringList *list, bool append) {
  const std::int32_t start = append ? list->Strings.Length() : 0;
  list->Strings.SetLength(start + mc_Sections.Length());
  for (std::int32_t i = 0; i < mc_Sections.Length(); ++i) {
    list->Strings[start + i] = mc_Sections[i].c_Name;
  }
}

void C_ZCLIniFile::UpdateFile() {
  // Checked first, so nothing is built without a target name.
  if (mc_FileName.IsEmpty()) throw kUpdateFailed;
  // Built with line feeds, written with CR LF: the Windows text form on every platform.
  std::string text;
  const std::int32_t count = mc_Sections.Length();
  for (std::int32_t i = 0; i < count; ++i) {
    const C_ZCLIniSection &section = mc_Sections[i];
    if (!section.c_Comment.IsEmpty()) {
      AppendText(text, prv_CommentStr(section.c_Comment));
      text += '\n';
    }
    bool hasKeys = false;
    // Only named keys count here, because keys with empty names (which only a write can create)
    // are skipped below.
    for (std::int32_t k = 0; k < section.c_Keys.Length() && !hasKeys; ++k) {
      hasKeys = !section.c_Keys[k].c_Name.IsEmpty();
    }
    // A section without a name gets the header "[]" unless it opens the file with its
    // keys alone: either way it reads back as it was.
    if (!section.c_Name.IsEmpty() || i != 0 || !section.c_Comment.IsEmpty() || !hasKeys) {
      // For the file "a=1\n[S]\nb=2", the nameless first section has keys and no comment. It is
      // written without a header and reloads as the same nameless section.
      text += '[';
      AppendText(text, section.c_Name);
      text += "]\n";
    }
    for (std::int32_t k = 0; k < section.c_Keys.Length(); ++k) {
      const C_ZCLIniKey &key = section.c_Keys[k];
      if (key.c_Name.IsEmpty()) continue;
      if (!key.c_Comment.IsEmpty()) {
        // A blank line separates a key's comment from the key before it.
        text += '\n';
        AppendText(text, prv_CommentStr(key.c_Comment));
        text += '\n';
      }
      AppendText(text, key.c_Name);
      text += '=';
      AppendText(text, key.c_Value);
      text += '\n';
    }
    // A blank line goes between sections, but none after the last.
    if (i != count - 1) text += '\n';
  }
  std::string bytes;
  // Room for one extra CR per eight characters avoids most regrowth in the loop below.
  bytes.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    // Every LF becomes CR LF, including those inside multi-line comments.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  if (zelplat::ReplaceFileContents(std::string(mc_FileName.data(), mc_FileName.Length()), bytes) !=
      zelplat::ReplaceStatus::kOk) {
    throw kUpdateFailed;
  }
  // Cleared only after a successful replace, so after a failure the destructor tries the write
  // again.
  mq_Changed = false;
}

}  // namespace ZELCL
