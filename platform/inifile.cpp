#include "zelplat/inifile.h"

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
// added (offsets, so that neither buffer's growth matters). Small, and no allocation per
// line: its name and value are found in the text again when they are asked for.
struct Line {
  using Kind = Pieces::Kind;
  static constexpr Kind kOther = Pieces::kOther;
  static constexpr Kind kSection = Pieces::kSection;
  static constexpr Kind kKey = Pieces::kKey;

  std::uint32_t at = 0;
  std::uint32_t length = 0;
  Kind kind = kOther;
  bool added = false;  // in the added text, else in the file's
  bool blank = true;
  bool named = false;  // a name that is not empty
};

// Sorts out one line whose text is t.
void Classify(std::string_view t, Line &line) {
  const Pieces p = Split(t);
  line.kind = p.kind;
  line.blank = p.blank;
  line.named = p.nameLength > 0;
}

// Names to numbers (lines of a section, or sections), without case; the first of equal names
// is kept. Open addressing over the numbers, the names are looked up through nameOf.
class NameIndex {
 public:
  template <typename NameOf>
  size_t Find(std::string_view name, const NameOf &nameOf) const {
    if (slots_.empty()) {
      return kNone;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashNoCase(name) & mask;; i = (i + 1) & mask) {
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
    if ((count_ + 1) * 2 > slots_.size()) {
      Grow(nameOf);
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashNoCase(name) & mask;; i = (i + 1) & mask) {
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

  // Room for count names without growing (an empty index only).
  void Reserve(size_t count) {
    size_t size = 16;
    while (size < count * 2 + 2) {
      size *= 2;
    }
    slots_.assign(size, 0);
  }

  static constexpr size_t kNone = static_cast<size_t>(-1);

 private:
  template <typename NameOf>
  void Grow(const NameOf &nameOf) {
    std::vector<std::uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    for (std::uint32_t slot : old) {
      if (slot != 0) {
        size_t i = HashNoCase(nameOf(slot - 1)) & mask;
        while (slots_[i] != 0) {
          i = (i + 1) & mask;
        }
        slots_[i] = slot;
      }
    }
  }

  std::vector<std::uint32_t> slots_;  // number + 1; 0: empty
  size_t count_ = 0;
};

// A section: its header and the lines up to the next header. The part before the first
// header is a section without header.
struct Section {
  bool hasHeader = false;
  Line header;
  std::vector<Line> lines;
  NameIndex keys;       // key name -> first line with it
  size_t insertAt = 0;  // a new key goes here: after the last line that is not blank
};

bool HasLineBreak(const std::string &s) {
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

  std::string_view Text(const Line &l) const { return std::string_view(l.added ? added : file).substr(l.at, l.length); }
  std::string_view Name(const Line &l) const {
    const std::string_view t = Text(l);
    const Pieces p = Split(t);
    return t.substr(p.nameAt, p.nameLength);
  }
  std::string_view Value(const Line &l) const {
    const std::string_view t = Text(l);
    const Pieces p = Split(t);
    return t.substr(p.valueAt, p.valueLength);
  }

  auto KeyNames(const Section &s) const {
    return [this, &s](size_t i) { return Name(s.lines[i]); };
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
    }
    size_t firstLf = file.find('\n', start);
    if (firstLf != std::string::npos && (firstLf == start || file[firstLf - 1] != '\r')) {
      crlf = false;
    }
    // The lines of each section are counted first, so that each section's lines are made in
    // one allocation.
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
      size_t end = file.find('\n', at);
      at = end == std::string::npos ? file.size() : end + 1;
    }
    sections.reserve(counts.size());
    sections[0].lines.reserve(counts[0]);
    size_t next = 1;
    while (start < file.size()) {
      size_t end = file.find('\n', start);
      if (end == std::string::npos) {
        end = file.size();
      }
      size_t length = end - start;
      if (length > 0 && file[end - 1] == '\r') {
        --length;
      }
      Line line;
      line.at = static_cast<std::uint32_t>(start);
      line.length = static_cast<std::uint32_t>(length);
      Classify(std::string_view(file).substr(start, length), line);
      if (line.kind == Line::kSection) {
        AddSection(line);
        sections.back().lines.reserve(next < counts.size() ? counts[next] : 0);
        ++next;
      } else {
        Section &s = sections.back();
        s.lines.push_back(line);
        if (!line.blank) {
          s.insertAt = s.lines.size();
        }
      }
      start = end + 1;
    }
    // The key indexes, each sized once.
    for (Section &s : sections) {
      size_t keys = 0;
      for (const Line &l : s.lines) {
        keys += l.kind == Line::kKey ? 1 : 0;
      }
      s.keys.Reserve(keys);
      for (size_t i = 0; i < s.lines.size(); ++i) {
        if (s.lines[i].kind == Line::kKey) {
          s.keys.Add(Name(s.lines[i]), i, KeyNames(s));
        }
      }
    }
  }

  // A new line of the given text (kept in the added text).
  Line Make(const std::string &text) {
    Line line;
    line.at = static_cast<std::uint32_t>(added.size());
    line.length = static_cast<std::uint32_t>(text.size());
    line.added = true;
    added += text;
    Classify(text, line);
    return line;
  }

  void AddLine(Section &s, const Line &line) {
    if (line.kind == Line::kKey) {
      s.keys.Add(Name(line), s.lines.size(), KeyNames(s));
    }
    s.lines.push_back(line);
    if (!line.blank) {
      s.insertAt = s.lines.size();
    }
  }

  void AddSection(const Line &header) {
    sections.emplace_back();
    sections.back().hasHeader = true;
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
  const Line *Key(const Section &s, const std::string &key) const {
    size_t i = s.keys.Find(key, KeyNames(s));
    return i == NameIndex::kNone ? nullptr : &s.lines[i];
  }

  bool LastLineBlank() const {
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
      if (!it->lines.empty()) {
        return it->lines.back().blank;
      }
      if (it->hasHeader) {
        return false;
      }
    }
    return true;  // no line at all
  }

  std::string Serialise() const {
    const char *eol = crlf ? "\r\n" : "\n";
    size_t size = 0;
    for (const Section &s : sections) {
      size += s.header.length + 2;
      for (const Line &l : s.lines) {
        size += l.length + 2;
      }
    }
    std::string out;
    out.reserve(size);
    for (const Section &s : sections) {
      if (s.hasHeader) {
        out += Text(s.header);
        out += eol;
      }
      for (const Line &l : s.lines) {
        out += Text(l);
        out += eol;
      }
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
  const Line *line = s == nullptr ? nullptr : content_->Key(*s, key);
  return line == nullptr ? def : std::string(content_->Value(*line));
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
  for (size_t i = 0; i < s->lines.size(); ++i) {
    const Line &line = s->lines[i];
    // A name counts once: at its first line.
    if (line.kind == Line::kKey && line.named && s->keys.Find(content_->Name(line), content_->KeyNames(*s)) == i) {
      names.emplace_back(content_->Name(line));
    }
  }
  return names;
}

bool IniFile::SectionExists(const std::string &section) const {
  const Section *s = content_->Find(section);
  if (s == nullptr) {
    return false;
  }
  for (const Line &line : s->lines) {
    if (line.kind == Line::kKey && line.named) {
      return true;
    }
  }
  return false;
}

bool IniFile::WriteString(const std::string &section, const std::string &key, const std::string &value) {
  const std::string sec(Trim(section));
  const std::string k(Trim(key));
  if (sec.empty() || k.empty() || HasLineBreak(sec) || HasLineBreak(k) || HasLineBreak(value) ||
      sec.find(']') != std::string::npos || k.find('=') != std::string::npos || k[0] == '[' || k[0] == ';') {
    return false;
  }
  Content &c = *content_;
  size_t found = c.FindIndex(sec);
  if (found == NameIndex::kNone) {
    if (!c.LastLineBlank()) {
      c.AddLine(c.sections.back(), c.Make(""));
    }
    c.AddSection(c.Make("[" + sec + "]"));
    c.AddLine(c.sections.back(), c.Make(k + "=" + value));
  } else {
    Section &s = c.sections[found];
    size_t at = s.keys.Find(k, c.KeyNames(s));
    if (at != NameIndex::kNone) {
      // A save mostly writes back what was read: a line that reads "key=value" already stays.
      const std::string_view old = c.Text(s.lines[at]);
      if (old.size() != k.size() + 1 + value.size() || old.compare(0, k.size(), k) != 0 || old[k.size()] != '=' ||
          old.compare(k.size() + 1, value.size(), value) != 0) {
        s.lines[at] = c.Make(k + "=" + value);
      }
    } else {
      // Only blank lines follow insertAt, so no key's line number moves.
      s.lines.insert(s.lines.begin() + static_cast<std::ptrdiff_t>(s.insertAt), c.Make(k + "=" + value));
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
  if (ReplaceFileContents(ResolvedPath(), content_->Serialise()) != ReplaceStatus::kOk) {
    return false;
  }
  content_->changed = false;
  return true;
}

}  // namespace zelplat
