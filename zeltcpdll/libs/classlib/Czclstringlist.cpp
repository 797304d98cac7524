/*
 * Implements the string list over its one array, Strings. Add, Insert and Delete grow and shrink
 * that array. GetText joins the lines with CR LF, and SaveToFile writes that text through the
 * platform file layer. LoadFromFile reads a whole file and splits it back into lines. The
 * name=value lookups compare each upper-cased line with the upper-cased name plus "=", and
 * AfterEquals returns what follows the first "=". File failures throw one of the constant message
 * texts below, but a missing file is not a failure.
 */
#include "Czclstringlist.h"

#include <cstring>
#include <string>

#include "zelplat/file.h"

namespace ZELCL {

namespace {

// These are thrown by pointer, so a handler must catch const char *, as with the text type's own
// conversion errors.
const char kNoBuffer[] = "C_ZCLStringList::LoadFromFile: could not allocate buffer for file";
const char kNoRead[] = "C_ZCLStringList::LoadFromFile: could not read file";
const char kNoCreate[] = "C_ZCLStringList::SaveToFile: could not create file";
const char kNoWrite[] = "C_ZCLStringList::SaveToFile: could not write to file";

// The text after the first "=" of a line; empty when it has none.
C_ZCLString AfterEquals(const C_ZCLString &line) {
  // With "Key=a=b", at is 4 and SubString(5, 3) gives "a=b", so only the first "=" splits name
  // from value.
  const unsigned long at = line.Pos("=");
  return at == 0 ? C_ZCLString() : line.SubString(at + 1, line.Length() - at);
}

// A line up to its first NUL byte: the text type holds C strings.
C_ZCLString MakeLine(const char *start, std::size_t count) {
  // memchr looks only within count bytes, so a line without NUL is kept whole; "ab\0cd" with count
  // 5 becomes "ab".
  const void *nul = std::memchr(start, '\0', count);
  if (nul != nullptr) count = static_cast<std::size_t>(static_cast<const char *>(nul) - start);
  return C_ZCLString(start, static_cast<unsigned int>(count));
}

// Compares the first prefix.Length() bytes exactly and with case; callers upper-case both sides
// first. The length test keeps the std::string copy from reading past the end of text.
bool StartsWith(const C_ZCLString &text, const C_ZCLString &prefix) {
  return text.Length() >= prefix.Length() &&
         std::string(text.data(), prefix.Length()) == std::string(prefix.data(), prefix.Length());
}

}  // namespace

// Inserting at index Length() appends, and the new last index is returned, so the first line of an
// empty list gets 0.
std::uint32_t C_ZCLStringList::Add(const C_ZCLString &line) {
  Strings.Insert(Strings.Length(), line);
  return static_cast<std::uint32_t>(Strings.Length() - 1);
}

std::uint32_t C_ZCLStringList::Append(const C_ZCLString &line) { return Add(line); }

void C_ZCLStringList::Clear() { Strings.SetLength(0); }

// Indexes above 0x7FFFFFFF would turn negative in the int32 cast, so they are refused with the
// array's message text; smaller ones reach the array unchecked here.
void C_ZCLStringList::Delete(std::uint32_t index) {
  if (index > 0x7FFFFFFFu) {
    throw "ZCLDynamicArray::Delete at Invalid Position !";
  }
  Strings.Delete(static_cast<std::int32_t>(index));
}

void C_ZCLStringList::Insert(std::uint32_t index, const C_ZCLString &line) {
  if (index > 0x7FFFFFFFu) {
    throw "ZCLDynamicArray::Insert at Invalid Position !";
  }
  Strings.Insert(static_cast<std::int32_t>(index), line);
}

// index1 is copied first because the next assignment overwrites it. Both indexes are cast without
// the checks that Delete and Insert make.
void C_ZCLStringList::Exchange(std::uint32_t index1, std::uint32_t index2) {
  const C_ZCLString temp = Strings[static_cast<std::int32_t>(index1)];
  Strings[static_cast<std::int32_t>(index1)] = Strings[static_cast<std::int32_t>(index2)];
  Strings[static_cast<std::int32_t>(index2)] = temp;
}

// Linear search using AnsiCompareIC, where 0 counts as a match. Returns the first matching index,
// or -1 when no line matches.
std::int32_t C_ZCLStringList::IndexOf(const C_ZCLString &line) const {
  for (std::int32_t i = 0; i < Strings.Length(); ++i) {
    if (Strings[i].AnsiCompareIC(line) == 0) return i;
  }
  return -1;
}

std::uint32_t C_ZCLStringList::GetCount() const { return static_cast<std::uint32_t>(Strings.Length()); }

// Lengths are explicit, and CR LF follows every line: "a" and "b" give "a\r\nb\r\n" (6 bytes), and
// an empty list gives empty text.
C_ZCLString C_ZCLStringList::GetText() const {
  std::string text;
  for (std::int32_t i = 0; i < Strings.Length(); ++i) {
    text.append(Strings[i].data(), Strings[i].Length());
    text += "\r\n";
  }
  return C_ZCLString(text.data(), static_cast<unsigned int>(text.size()));
}

// Clears first, so the list is empty after a throw or a missing file.
void C_ZCLStringList::LoadFromFile(const C_ZCLString &fileName) {
  Clear();
  std::string buffer;
  switch (zelplat::ReadWholeFile(std::string(fileName.data(), fileName.Length()), buffer)) {
    case zelplat::ReadStatus::kOk: break;
    case zelplat::ReadStatus::kMissing: return;  // a missing file is an empty list
    case zelplat::ReadStatus::kNoMemory: throw kNoBuffer;
    case zelplat::ReadStatus::kRefused:
    case zelplat::ReadStatus::kFailed: throw kNoRead;
  }

  // CR or LF ends a line; an LF straight after that CR or LF belongs to the same line end.
  // The first pass counts the lines so that the array is sized once.
  const std::size_t n = buffer.size();
  // Both passes run the same scan, so pass 1 numbers the lines exactly as pass 0 counted them, and
  // each Strings[line] slot already exists.
  for (int pass = 0; pass < 2; ++pass) {
    std::int32_t line = 0;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < n) {
      const char c = buffer[i];
      if (c == '\r' || c == '\n') {
        if (pass == 1) Strings[line] = MakeLine(buffer.data() + start, i - start);
        ++line;
        ++i;
        // "a\r\nb" gives "a" and "b". "a\n\nb" also gives "a" and "b", because the second LF is
        // swallowed. "a\r\r" gives "a" and an empty line.
        if (i < n && buffer[i] == '\n') ++i;
        start = i;
      } else {
        ++i;
      }
    }
    // Text after the last line end becomes a final line. A file that ends in a line end adds no
    // empty line here.
    if (start < n) {
      if (pass == 1) Strings[line] = MakeLine(buffer.data() + start, n - start);
      ++line;
    }
    if (pass == 0) Strings.SetLength(line);
  }
}

void C_ZCLStringList::SaveToFile(const C_ZCLString &fileName) const {
  // The text is built first, so the file receives exactly GetText's CR LF form.
  const C_ZCLString text = GetText();
  switch (zelplat::ReplaceFileContents(std::string(fileName.data(), fileName.Length()),
                                       std::string(text.data(), text.Length()))) {
    case zelplat::ReplaceStatus::kOk: return;
    case zelplat::ReplaceStatus::kCreateFailed: throw kNoCreate;
    case zelplat::ReplaceStatus::kWriteFailed: break;
  }
  // Reached for kWriteFailed and for any status the switch does not list.
  throw kNoWrite;
}

C_ZCLString C_ZCLStringList::Values(const C_ZCLString &name) const {
  // "Port" gives the key "PORT=", so "PORT=1" and "port=1" match but "Portal=1" does not.
  const C_ZCLString key = name.UpperCase() + "=";
  for (std::int32_t i = 0; i < Strings.Length(); ++i) {
    const C_ZCLString &line = Strings[i];
    // Skipping empty lines guarantees a first byte for the one-character filter below.
    if (line.IsEmpty()) continue;
    // Only lines whose upper-cased first byte equals the key's first byte are upper-cased whole
    // for StartsWith. The first matching line's value is returned.
    if (C_ZCLString(line.data(), 1).UpperCase() == C_ZCLString(key.data(), 1) && StartsWith(line.UpperCase(), key)) {
      return AfterEquals(line);
    }
  }
  return C_ZCLString();
}

// Same match as Values, without the first-byte filter or the skip of empty lines; returns the
// index, or -1 when none.
std::int32_t C_ZCLStringList::IndexOfName(const C_ZCLString &name) const {
  const C_ZCLString key = name.UpperCase() + "=";
  for (std::int32_t i = 0; i < Strings.Length(); ++i) {
    if (StartsWith(Strings[i].UpperCase(), key)) return i;
  }
  return -1;
}

// A line without "=" gives the empty string. The index is cast to int32 without a check.
C_ZCLString C_ZCLStringList::ValueFromIndex(std::uint32_t index) const {
  return AfterEquals(Strings[static_cast<std::int32_t>(index)]);
}

void C_ZCLStringList::AddStrings(const C_ZCLStringList *other) {
  // count is read once, so adding a list to itself doubles it instead of looping on its own new
  // lines.
  const std::int32_t count = other->Strings.Length();
  for (std::int32_t i = 0; i < count; ++i) {
    // Copy first: the other list may be this one, and Add may move its lines.
    const C_ZCLString line = other->Strings[i];
    Add(line);
  }
}

}  // namespace ZELCL
