/*
 * Plain text helpers for Windows paths and command lines: an ASCII case-insensitive substring
 * search, a syntactic check for absolute drive or share paths, splitting a path into parent folder
 * and last name, joining the two, and quoting one argument. Both '\' and '/' count as separators
 * throughout, and nothing here touches the file system. The private root tests let ParentFolder
 * stop at a drive root or share root.
 */
#include "PathText.h"

#include <cctype>

namespace quorvel {
namespace {
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsDriveRoot(const std::string &p) {
  return p.size() == 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && IsSeparator(p[2]);
}
// "\\server\share", the root of a network share.
bool IsShareRoot(const std::string &p) {
  // At least "\\a\b": two separators, then a server name that does not begin with a separator.
  if (p.size() < 5 || !IsSeparator(p[0]) || !IsSeparator(p[1]) || IsSeparator(p[2])) {
    return false;
  }
  const std::size_t cut = p.find_first_of("\\/", 2);
  // Exactly one separator after the server, with at least one character after it, so "\\srv" and
  // "\\srv\share\x" are not roots.
  return cut != std::string::npos && cut + 1 < p.size() && p.find_first_of("\\/", cut + 1) == std::string::npos;
}
}  // namespace

std::size_t FindNoCase(const std::string &text, const std::string &word, std::size_t from) {
  if (word.empty()) {
    // An empty word matches at from, as long as from lies within the text.
    return from <= text.size() ? from : std::string::npos;
  }
  if (text.size() < word.size()) {
    return std::string::npos;
  }
  const char first = Lower(word[0]);
  // The bound keeps every compared index inside text, so a match never runs past its end.
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    if (Lower(text[i]) != first) {
      continue;
    }
    std::size_t k = 1;
    while (k < word.size() && Lower(text[i + k]) == Lower(word[k])) {
      ++k;
    }
    if (k == word.size()) {
      return i;
    }
  }
  return std::string::npos;
}

bool ContainsNoCase(const std::string &text, const std::string &word) {
  return FindNoCase(text, word) != std::string::npos;
}

bool IsValidNativePath(const std::string &path) {
  std::size_t rest;
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && IsSeparator(path[2])) {
    rest = 3;
  } else if (path.size() >= 5 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
    rest = 2;
  } else {
    return false;
  }
  for (std::size_t i = rest; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 32 || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*' || c == ':') {
      return false;
    }
  }
  return true;
}

std::string ParentFolder(const std::string &path) {
  std::string p = path;
  // Trailing separators are stripped, but "C:\" keeps its own, and a lone separator is left alone.
  while (p.size() > 1 && IsSeparator(p.back()) && !IsDriveRoot(p)) {
    p.pop_back();
  }
  if (IsDriveRoot(p) || IsShareRoot(p)) {
    return p;
  }
  if (p.size() == 2 && p[1] == ':') {
    return p + "\\";
  }
  const std::size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos) {
    // A bare name without a separator is its own parent.
    return p;
  }
  std::string parent = p.substr(0, cut);
  if (parent.size() == 2 && parent[1] == ':') {
    parent += "\\";
  }
  // Example "C:\a": cut is 2, parent "C:" becomes "C:\". For "\a" the parent is empty, so the path
  // itself is returned.
  return parent.empty() ? p : parent;
}

std::string FileNameOf(const std::string &path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string JoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty()) {
    return name;
  }
  if (IsSeparator(folder.back())) {
    return folder + name;
  }
  return folder + "\\" + name;
}

std::string QuoteArgument(const std::string &argument) {
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');  // escaped backslashes, then an escaped quote
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // doubled before the closing quote
  out += '"';
  return out;
}

}  // namespace quorvel
