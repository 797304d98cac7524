// The Windows directory, the current folder and the Windows search path for files.
#pragma once

#include <string>

// <windows.h> maps two of the names below to its A/W functions: where it came in before this
// header, the mapping is dropped, so that they stay ours. (Where it comes in after, a call
// through them does not compile.)
#undef GetWindowsDirectory
#undef SearchPath

namespace zelplat {

// The Windows directory without a trailing separator (GetWindowsDirectoryA).
// Linux: the stand-in folder, /etc/zelwindows unless the host placed it elsewhere.
std::string GetWindowsDirectory();

#ifndef _WIN32
// Linux: places the stand-in of the Windows directory, as whoever starts Wine chooses its
// prefix; an empty name restores /etc/zelwindows. Safe from any thread. It moves the folder for
// this copy of the platform layer only: a library built with its own copy keeps its own.
void SetWindowsDirectory(const std::string &dir);
#endif

// The process's current folder without a trailing separator.
std::string GetCurrentDir();

// Looks for a file as SearchPathA(NULL, fileName, NULL, ...) does. A name with a folder part is
// only tested where it points (relative to the current folder). A bare name is looked for in
// the host program's folder, the current folder, the system folders, the Windows folder and the
// folders of PATH, in this order. On success fullPath is the absolute path of the first match.
// Linux: the system folders are "system32" and "system" inside the Windows directory, and
// matching follows the file system's case rules.
bool SearchPath(const std::string &fileName, std::string &fullPath);

// A file name in Windows form (backslashes) as the platform's file functions take it: Linux
// turns every backslash into a slash; Windows returns it unchanged.
std::string NativePath(const std::string &path);

// True for a name without any folder part (no slash, no backslash, no drive).
bool IsBareFileName(const std::string &path);

}  // namespace zelplat
