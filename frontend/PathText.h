// Windows path texts and command-line arguments, as plain text functions.
#pragma once

#include <string>

namespace quorvel {

// Case-insensitive (ASCII) search; npos when not found.
std::size_t FindNoCase(const std::string &text, const std::string &word, std::size_t from = 0);
bool ContainsNoCase(const std::string &text, const std::string &word);

// A usable absolute Windows path: "X:\..." or "\\server\share...", no control characters
// and none of < > " | ? * (and ':' only after the drive letter).
bool IsValidNativePath(const std::string &path);

// "C:\a\b\c.x" -> "C:\a\b"; the parent of "C:\a" is "C:\"; a drive root or a share root
// ("\\server\share") is its own parent.
std::string ParentFolder(const std::string &path);
// Last component: "C:\a\b.x" -> "b.x".
std::string FileNameOf(const std::string &path);
// folder + "\" + name, without doubling a trailing backslash.
std::string JoinPath(const std::string &folder, const std::string &name);

// One argument quoted so that CommandLineToArgvW and the C runtime read it back unchanged.
std::string QuoteArgument(const std::string &argument);

}  // namespace quorvel
