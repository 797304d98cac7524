// A small file system of a test's own, to see what code does when the disk is full.
//
// Linux: a tmpfs of the given size on a folder, inside a mount namespace that only one new
// thread has (unsharing the mount namespace needs CAP_SYS_ADMIN, that is root). The body runs
// on that thread with the folder as its current folder; threads it starts share both. Nothing
// of it reaches the process's other threads or the machine, and the file system goes with the
// thread. Windows: none; RunOnSmallDisk says so.
#pragma once

#include <functional>
#include <string>

namespace zeltest {

// Runs body on a new thread, in a tmpfs of size_kib KiB mounted on folder (which must exist),
// and waits for it. False, without running body, with the reason in error, when the file
// system cannot be made.
bool RunOnSmallDisk(const std::string &folder, unsigned size_kib, const std::function<void()> &body,
                    std::string &error);

// Fills the file system of the current folder to its last byte with a new file of that name.
// False when the writes stop for another reason than a full disk.
bool FillDisk(const std::string &name);

// From now on the calls of this thread (and of the threads it starts) that set the length of
// a file fail with an input/output error, as on a file system that cannot cut a file. Only
// for a body of RunOnSmallDisk, whose thread ends with it. False, with the reason, when it
// cannot be arranged.
bool RefuseFileTruncation(std::string &error);

}  // namespace zeltest
