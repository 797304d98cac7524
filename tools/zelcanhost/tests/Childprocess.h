// Test helpers: a child program started in a folder of its own with its standard output and
// error written to files, waited for with a time-out and killed when it overruns; paths in the
// form the system's loader takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelcanhosttest {

class C_ChildProcess {
 public:
  C_ChildProcess() = default;
  ~C_ChildProcess();  // kills a child that still runs
  C_ChildProcess(const C_ChildProcess &) = delete;
  C_ChildProcess &operator=(const C_ChildProcess &) = delete;

  // Starts orc_Args[0] with the other arguments in orc_Folder; false when it cannot be started.
  bool Start(const std::vector<std::string> &orc_Args, const std::string &orc_Folder, const std::string &orc_OutFile,
             const std::string &orc_ErrFile);
  // Waits up to ou32_Ms for the end; true with the exit code when it ended.
  bool Wait(std::uint32_t ou32_Ms, int &ors32_ExitCode);
  void Kill();
  // The child's process identifier (0 before Start).
  std::uint32_t ProcessId() const;

 private:
  struct T_Impl;
  T_Impl *mpt_Impl = nullptr;
};

// A build path as the child programs take it (Windows: drive Z: for an absolute Linux path).
std::string SystemPath(const std::string &orc_Path);

// A library of the system that has none of the CAN-DLL exports.
std::string ForeignLibraryPath();

}  // namespace zelcanhosttest
