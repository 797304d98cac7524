#include "zelplat/inifile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "zelplat/file.h"
#include "zelplat/windirs.h"

namespace zelplat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Names compare without case, in ASCII.
struct FoldTable {
  unsigned char to[256];
  constexpr FoldTable() : to() {
    for (int i = 0; i < 256; ++i) {
      to[i] = static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
    }
  }
};
constexpr FoldTable kFold;
unsigned char Fold(char c) { return kFold.to[static_cast<unsigned char>(c)]; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  if (a == b) {
    return true;  // names are mostly written alike
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) {
      return false;
    }
  }
  return true;
}

std::uint32_t HashNoCase(std::string_view s) {
  std::uint32_t h = 2166136261u;
  for (char c : s) {
    h = (h ^ Fold(c)) * 16777619u;
  }
  return h;
}

// Narrows [from, to) of s to its part without blanks at both ends.
void TrimRange(std::string_view s, size_t &from, size_t &to) {
  while (from < to && IsBlank(s[from])) {
    ++from;
  }
  while (to > from && IsBlank(s[to - 1])) {
    --to;
  }
}

std::string_view Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  TrimRange(s, b, e);
  return s.substr(b, e - b);
}

// What a line is, with its name and value as pieces of its text.
struct Pieces {
  enum Kind : unsigned char { kOther, kSection, kKey };

  Kind kind = kOther;
  bool blank = true;
  size_t nameAt = 0, nameLength = 0;    // section or key name, trimmed
  size_t valueAt = 0, valueLength = 0;  // key value, trimmed and unquoted
};

Pieces Split(std::string_view t) {
  Pieces p;
  size_t b = 0;
  size_t e = t.size();
  TrimRange(t, b, e);
  p.blank = b == e;
  if (b == e || t[b] == ';') {
    return p;
  }
  if (t[b] == '[') {
    size_t close = t.find(']', b);
    size_t nb = b + 1;
    size_t ne = (close == std::string_view::npos || close >= e) ? e : close;
    TrimRange(t, nb, ne);
    p.kind = Pieces::kSection;
    p.nameAt = nb;
    p.nameLength = ne - nb;
    return p;
  }
  size_t eq = t.find('=', b);
  if (eq == std::string_view::npos || eq >= e) {
    return p;
  }
  size_t nb = b;
  size_t ne = eq;
  TrimRange(t, nb, ne);
  size_t vb = eq + 1;
  size_t ve = e;
  TrimRange(t, vb, ve);
  if (ve - vb >= 2 && (t[vb] == '"' || t[vb] == '\'') && t[ve - 1] == t[vb]) {
    ++vb;
    --ve;
  }
  p.kind = Pieces::kKey;
  p.nameAt = nb;
  p.nameLength = ne - nb;
  p.valueAt = vb;
  p.valueLength = ve - vb;
  return p;
}

// One line of the file: its text is a piece of the file as read or of the text that writes
// added, from an offset (so that neither buffer's growth matters) to the next line end. Small,
// and no allocation per line: its value is found in the text again when it is asked for;
// where its name lies is kept when it fits, for the lookups.
struct Line {
  using Kind = Pieces::Kind;
  static constexpr Kind kOther = Pieces::kOther;
  static constexpr Kind kSection = Pieces::kSection;
  static constexpr Kind kKey = Pieces::kKey;
  static constexpr std::uint16_t kFar = 0xFFFF;  // name not kept: found in the text again

  std::uint32_t at = 0;
  std::uint16_t nameAt = kFar;  // offset of the name in the text
  std::uint8_t nameLength = 0;
  Kind kind : 2 = kOther;
  bool added : 1 = false;  // in the added text, else in the file's
  bool blank : 1 = true;
  bool named : 1 = false;  // a name that is not empty
};

// Sorts out one line whose text is t.
void Classify(std::string_view t, Line &line) {
  const Pieces p = Split(t);
  line.kind = p.kind;
  line.blank = p.blank;
  line.named = p.nameLength > 0;
  if (p.nameAt < Line::kFar && p.nameLength <= 0xFF) {
    line.nameAt = static_cast<std::uint16_t>(p.nameAt);
    line.nameLength = static_cast<std::uint8_t>(p.nameLength);
  } else {
    line.nameAt = Line::kFar;
  }
}

// Names to numbers (lines of a section, or sections), without case; the first of equal names
// is kept. Open addressing over the numbers, at most three quarters full; the names are
// looked up through nameOf.
class NameIndex {
 public:
  template <typename NameOf>
  size_t Find(std::string_view name, const NameOf &nameOf) const {
    if (slots_.empty()) {
      return kNone;
    }
    for (size_t i = Home(name);; i = Next(i)) {
      if (slots_[i] == 0) {
        return kNone;
      }
      if (EqualNoCase(nameOf(slots_[i] - 1), name)) {
        return slots_[i] - 1;
      }
    }
  }
  // Adds number under its name unless the name is there already.
  template <typename NameOf>
  void Add(std::string_view name, size_t number, const NameOf &nameOf) {
    if ((count_ + 1) * 4 > slots_.size() * 3) {
      Rehash(slots_.empty() ? 16 : slots_.size() * 2, nameOf);
    }
    for (size_t i = Home(name);; i = Next(i)) {
      if (slots_[i] == 0) {
        slots_[i] = static_cast<std::uint32_t>(number + 1);
        ++count_;
        return;
      }
      if (EqualNoCase(nameOf(slots_[i] - 1), name)) {
        return;
      }
    }
  }

  // Gives each number the number f(number).
  template <typename F>
  void Renumber(const F &f) {
    for (std::uint32_t &slot : slots_) {
      if (slot != 0) {
        slot = static_cast<std::uint32_t>(f(slot - 1) + 1);
      }
    }
  }

  // Room for count names without growing (an empty index only).
  void Reserve(size_t count) { slots_.assign(count + count / 2 + 16, 0); }

  static constexpr size_t kNone = static_cast<size_t>(-1);

 private:
  // The hash scaled to the table, whatever its size.
  size_t Home(std::string_view name) const {
    return static_cast<size_t>((static_cast<std::uint64_t>(HashNoCase(name)) * slots_.size()) >> 32);
  }
  size_t Next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

  template <typename NameOf>
  void Rehash(size_t size, const NameOf &nameOf) {
    std::vector<std::uint32_t> old;
    old.swap(slots_);
    slots_.assign(size, 0);
    for (std::uint32_t slot : old) {
      if (slot != 0) {
        size_t i = Home(nameOf(slot - 1));
        while (slots_[i] != 0) {
          i = Next(i);
        }
        slots_[i] = slot;
      }
    }
  }

  std::vector<std::uint32_t> slots_;  // number + 1; 0: empty
  size_t count_ = 0;
};

// A section: its header and the lines up to the next header. The part before the first
// header is a section without header. The lines of a section as read are its piece of the
// file's text; they are listed one by one only when a write changes the section.
struct Section {
  bool hasHeader = false;
  bool listed = false;  // lines holds the lines, else they are the file's [bodyAt, bodyEnd)
  Line header;
  std::uint32_t bodyAt = 0;
  std::uint32_t bodyEnd = 0;
  std::vector<Line> lines;
  NameIndex keys;       // key name -> first line with it: its number if listed, else its offset
  size_t insertAt = 0;  // listed: a new key goes here, after the last line that is not blank
};

bool HasLineBreak(std::string_view s) {
  for (char c : s) {
    if (c == '\r' || c == '\n') {
      return true;
    }
  }
  return false;
}

}  // namespace

struct IniFile::Content {
  std::string file;                                         // the text as read
  std::string added;                                        // the lines that writes made
  std::vector<Section> sections = std::vector<Section>(1);  // [0]: the lines before the first header
  NameIndex sectionIndex;                                   // name -> first section of it
  bool crlf = true;                                         // the file's own line end; new files get CR LF
  bool changed = false;
  bool asWritten = true;   // the file is as a write of its lines gives it (eol, no BOM)
  bool linesMade = false;  // a write has made a line
  size_t lineCount = 0;    // lines read and made

  // A line ends before its '\n' (and the one '\r' before it) or at the end of the text.
  std::string_view Text(const Line &l) const {
    const std::string_view text(l.added ? added : file);
    size_t end = text.find('\n', l.at);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    if (end > l.at && text[end - 1] == '\r') {
      --end;
    }
    return text.substr(l.at, end - l.at);
  }
  std::string_view Name(const Line &l) const {
    if (l.nameAt != Line::kFar) {
      return std::string_view(l.added ? added : file).substr(l.at + l.nameAt, l.nameLength);
    }
    const std::string_view t = Text(l);
    const Pieces p = Split(t);
    return t.substr(p.nameAt, p.nameLength);
  }
  std::string_view Value(const Line &l) const {
    const std::string_view t = Text(l);
    const Pieces p = Split(t);
    return t.substr(p.valueAt, p.valueLength);
  }

  // The line of the file at offset at.
  Line LineAt(size_t at) const {
    Line line;
    line.at = static_cast<std::uint32_t>(at);
    Classify(Text(line), line);
    return line;
  }
  // The name of the key line of the file at offset at.
  std::string_view KeyNameAt(size_t at) const {
    size_t b = at;
    while (IsBlank(file[b])) {
      ++b;
    }
    size_t e = file.find('=', b);
    while (e > b && IsBlank(file[e - 1])) {
      --e;
    }
    return std::string_view(file).substr(b, e - b);
  }
  auto KeyNames(const Section &s) const {
    return [this, &s](size_t i) { return s.listed ? Name(s.lines[i]) : KeyNameAt(i); };
  }
  // Calls f(line, id) for the lines of s in order while it returns true; id is what the key
  // index holds for the line.
  template <typename F>
  void EachLine(const Section &s, const F &f) const {
    if (s.listed) {
      for (size_t i = 0; i < s.lines.size(); ++i) {
        if (!f(s.lines[i], i)) {
          return;
        }
      }
      return;
    }
    for (size_t at = s.bodyAt; at < s.bodyEnd;) {
      if (!f(LineAt(at), at)) {
        return;
      }
      const size_t end = file.find('\n', at);
      at = end == std::string::npos ? file.size() : end + 1;
    }
  }
  // Lists the lines of s, for a write that changes it.
  void List(Section &s) {
    if (s.listed) {
      return;
    }
    const auto body = std::string_view(file).substr(s.bodyAt, s.bodyEnd - s.bodyAt);
    std::vector<Line> lines;
    lines.reserve(static_cast<size_t>(std::count(body.begin(), body.end(), '\n')) + 1);
    size_t insertAt = 0;
    EachLine(s, [&](const Line &line, size_t) {
      lines.push_back(line);
      if (!line.blank) {
        insertAt = lines.size();
      }
      return true;
    });
    // The index held the lines' offsets, in the order of the lines.
    s.keys.Renumber([&lines](size_t at) {
      return static_cast<size_t>(
          std::lower_bound(lines.begin(), lines.end(), at, [](const Line &l, size_t o) { return l.at < o; }) -
          lines.begin());
    });
    s.lines = std::move(lines);
    s.insertAt = insertAt;
    s.listed = true;
  }
  auto SectionNames() const {
    return [this](size_t i) { return Name(sections[i].header); };
  }

  void Parse() {
    if (file.size() >= 0xFFFFFFFFu) {
      file.clear();  // beyond the line offsets: read as empty
    }
    size_t start = 0;
    if (file.size() >= 3 && static_cast<unsigned char>(file[0]) == 0xEF &&
        static_cast<unsigned char>(file[1]) == 0xBB && static_cast<unsigned char>(file[2]) == 0xBF) {
      start = 3;
      asWritten = false;
    }
    size_t firstLf = file.find('\n', start);
    if (firstLf != std::string::npos && (firstLf == start || file[firstLf - 1] != '\r')) {
      crlf = false;
    }
    // The lines of each section are counted first, so that each key index is sized once.
    std::vector<size_t> counts(1, 0);
    for (size_t at = start; at < file.size();) {
      size_t first = at;
      while (first < file.size() && IsBlank(file[first])) {
        ++first;
      }
      if (first < file.size() && file[first] == '[') {
        counts.push_back(0);
      } else {
        ++counts.back();
      }
      ++lineCount;
      size_t end = file.find('\n', at);
      at = end == std::string::npos ? file.size() : end + 1;
    }
    sections.reserve(counts.size());
    sections[0].bodyAt = static_cast<std::uint32_t>(start);
    sections[0].keys.Reserve(counts[0]);
    size_t next = 1;
    while (start < file.size()) {
      size_t end = file.find('\n', start);
      if (end == std::string::npos) {
        end = file.size();
      }
      size_t length = end - start;
      const bool cr = length > 0 && file[end - 1] == '\r';
      if (cr) {
        --length;
      }
      if (end == file.size() || cr != crlf) {
        asWritten = false;
      }
      Line line;
      line.at = static_cast<std::uint32_t>(start);
      Classify(std::string_view(file).substr(start, length), line);
      if (line.kind == Line::kSection) {
        sections.back().bodyEnd = static_cast<std::uint32_t>(start);
        AddSection(line, false);
        sections.back().bodyAt = static_cast<std::uint32_t>(end < file.size() ? end + 1 : end);
        sections.back().keys.Reserve(next < counts.size() ? counts[next] : 0);
        ++next;
      } else if (line.kind == Line::kKey) {
        Section &s = sections.back();
        s.keys.Add(Name(line), start, KeyNames(s));
      }
      start = end + 1;
    }
    sections.back().bodyEnd = static_cast<std::uint32_t>(file.size());
  }

  // A new line of the text a + b + c (kept in the added text, each line ended by '\n').
  Line Make(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    Line line;
    line.at = static_cast<std::uint32_t>(added.size());
    line.added = true;
    added.append(a).append(b).append(c);
    Classify(std::string_view(added).substr(line.at), line);
    added += '\n';
    linesMade = true;
    ++lineCount;
    return line;
  }

  void AddLine(Section &s, const Line &line) {
    List(s);
    if (line.kind == Line::kKey) {
      s.keys.Add(Name(line), s.lines.size(), KeyNames(s));
    }
    s.lines.push_back(line);
    if (!line.blank) {
      s.insertAt = s.lines.size();
    }
  }

  void AddSection(const Line &header, bool listed) {
    sections.emplace_back();
    sections.back().hasHeader = true;
    sections.back().listed = listed;
    sections.back().header = header;
    sectionIndex.Add(Name(header), sections.size() - 1, SectionNames());
  }

  // Reads go section by section: the last section found is tried first.
  size_t FindIndex(std::string_view name) const {
    if (lastFound != NameIndex::kNone && EqualNoCase(Name(sections[lastFound].header), name)) {
      return lastFound;
    }
    size_t i = sectionIndex.Find(name, SectionNames());
    if (i != NameIndex::kNone) {
      lastFound = i;
    }
    return i;
  }
  const Section *Find(const std::string &name) const {
    size_t i = FindIndex(name);
    return i == NameIndex::kNone ? nullptr : &sections[i];
  }
  mutable size_t lastFound = NameIndex::kNone;
  // The first line of the key in s; false when there is none.
  bool Key(const Section &s, std::string_view key, Line &line) const {
    const size_t i = s.keys.Find(key, KeyNames(s));
    if (i == NameIndex::kNone) {
      return false;
    }
    line = s.listed ? s.lines[i] : LineAt(i);
    return true;
  }

  bool LastLineBlank() const {
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
      bool any = false;
      bool blank = true;
      EachLine(*it, [&](const Line &line, size_t) {
        any = true;
        blank = line.blank;
        return true;
      });
      if (any) {
        return blank;
      }
      if (it->hasHeader) {
        return false;
      }
    }
    return true;  // no line at all
  }

  std::string Serialise() const {
    const char *eol = crlf ? "\r\n" : "\n";
    std::string out;
    out.reserve(file.size() + added.size() + lineCount + 2);  // at most: each line once, its end

    for (const Section &s : sections) {
      if (s.hasHeader) {
        out += Text(s.header);
        out += eol;
      }
      EachLine(s, [&](const Line &l, size_t) {
        out += Text(l);
        out += eol;
        return true;
      });
    }
    return out;
  }
};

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

IniFile::IniFile(std::string path) : path_(std::move(path)), content_(std::make_unique<Content>()) {
  if (ReadWholeFile(ResolvedPath(), content_->file) == ReadStatus::kOk) {
    content_->Parse();
  }
}

IniFile::~IniFile() = default;
IniFile::IniFile(IniFile &&other) noexcept = default;
IniFile &IniFile::operator=(IniFile &&other) noexcept = default;

std::string IniFile::ResolvedPath() const {
  if (IsBareFileName(path_)) {
    std::string dir = GetWindowsDirectory();
    char sep = dir.find('\\') != std::string::npos ? '\\' : '/';
    return NativePath(dir + sep + path_);
  }
  return NativePath(path_);
}

std::string IniFile::ReadString(const std::string &section, const std::string &key, const std::string &def) const {
  const Section *s = content_->Find(section);
  Line line;
  return s == nullptr || !content_->Key(*s, key, line) ? def : std::string(content_->Value(line));
}

int IniFile::ReadInteger(const std::string &section, const std::string &key, int def) const {
  int value = 0;
  return ParseIniInteger(ReadString(section, key, ""), value) ? value : def;
}

bool IniFile::ReadBool(const std::string &section, const std::string &key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::ReadSection(const std::string &section) const {
  std::vector<std::string> names;
  const Section *s = content_->Find(section);
  if (s == nullptr) {
    return names;
  }
  content_->EachLine(*s, [&](const Line &line, size_t i) {
    // A name counts once: at its first line.
    if (line.kind == Line::kKey && line.named && s->keys.Find(content_->Name(line), content_->KeyNames(*s)) == i) {
      names.emplace_back(content_->Name(line));
    }
    return true;
  });
  return names;
}

bool IniFile::SectionExists(const std::string &section) const {
  const Section *s = content_->Find(section);
  if (s == nullptr) {
    return false;
  }
  bool any = false;
  content_->EachLine(*s, [&](const Line &line, size_t) {
    any = line.kind == Line::kKey && line.named;
    return !any;
  });
  return any;
}

bool IniFile::WriteString(const std::string &section, const std::string &key, const std::string &value) {
  const std::string_view sec = Trim(section);
  const std::string_view k = Trim(key);
  if (sec.empty() || k.empty() || HasLineBreak(sec) || HasLineBreak(k) || HasLineBreak(value) ||
      sec.find(']') != std::string_view::npos || k.find('=') != std::string_view::npos || k[0] == '[' || k[0] == ';') {
    return false;
  }
  Content &c = *content_;
  size_t found = c.FindIndex(sec);
  if (found == NameIndex::kNone) {
    if (!c.LastLineBlank()) {
      c.AddLine(c.sections.back(), c.Make(""));
    }
    c.AddSection(c.Make("[", sec, "]"), true);
    c.AddLine(c.sections.back(), c.Make(k, "=", value));
  } else {
    Section &s = c.sections[found];
    Line line;
    if (c.Key(s, k, line)) {
      // A save mostly writes back what was read: a line that reads "key=value" already stays.
      const std::string_view old = c.Text(line);
      if (old.size() != k.size() + 1 + value.size() || old.compare(0, k.size(), k) != 0 || old[k.size()] != '=' ||
          old.compare(k.size() + 1, value.size(), value) != 0) {
        c.List(s);
        s.lines[s.keys.Find(k, c.KeyNames(s))] = c.Make(k, "=", value);
      }
    } else {
      c.List(s);
      // Only blank lines follow insertAt, so no key's line number moves.
      s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(s.insertAt), c.Make(k, "=", value));
      s.keys.Add(k, s.insertAt, c.KeyNames(s));
      ++s.insertAt;
    }
  }
  c.changed = true;
  return true;
}

bool IniFile::WriteInteger(const std::string &section, const std::string &key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string &section, const std::string &key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::UpdateFile() {
  if (!content_->changed) {
    return true;
  }
  // Writes that made no line leave the lines as read: then the file text is what is written.
  const bool same = content_->asWritten && !content_->linesMade;
  const ReplaceStatus status = same ? ReplaceFileContents(ResolvedPath(), content_->file)
                                    : ReplaceFileContents(ResolvedPath(), content_->Serialise());
  if (status != ReplaceStatus::kOk) {
    return false;
  }
  content_->changed = false;
  return true;
}

}  // namespace zelplat
