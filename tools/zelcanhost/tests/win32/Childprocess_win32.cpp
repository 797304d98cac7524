/*
 * Starts each test child with CreateProcessA, builds its command line with the quoting the C
 * runtime's parser undoes, and sends its output and error to two inheritable file handles. The
 * impl owns the process handle; Wait and Kill close it and set it to null once the child has
 * ended. The process id stays, so ProcessId still answers afterwards. SystemPath turns an absolute
 * Linux path into a drive Z: path for programs run under Wine.
 */
#include <windows.h>

#include <cstdio>

#include "Childprocess.h"

namespace zelcanhosttest {

struct C_ChildProcess::T_Impl {
  // Owned by the object; null before Start and after Wait or Kill has closed it.
  HANDLE pv_Process = nullptr;
  DWORD u32_ProcessId = 0U;
};

namespace {

// One argument quoted for the C runtime's command-line parser.
std::string Quote(const std::string &orc_Arg) {
  // An argument with no space, tab or quote goes through as it is; an empty one is quoted, as "",
  // so it does not vanish.
  if (!orc_Arg.empty() && (orc_Arg.find_first_of(" \t\"") == std::string::npos)) {
    return orc_Arg;
  }
  std::string c_Text = "\"";
  std::size_t un_Backslashes = 0U;
  for (const char cn_Char : orc_Arg) {
    if (cn_Char == '\\') {
      ++un_Backslashes;
      continue;
    }
    // Backslashes are held back until the next character is known: before a quote they are doubled
    // and one more escapes the quote, elsewhere they stay single. Example: say "hi" becomes "say
    // \"hi\"".
    c_Text.append((cn_Char == '"') ? ((un_Backslashes * 2U) + 1U) : un_Backslashes, '\\');
    un_Backslashes = 0U;
    c_Text += cn_Char;
  }
  c_Text.append(un_Backslashes * 2U, '\\');
  return c_Text + "\"";
}

HANDLE OpenOutput(const std::string &orc_Path) {
  SECURITY_ATTRIBUTES t_Security{};
  t_Security.nLength = sizeof(t_Security);
  t_Security.bInheritHandle = TRUE;
  // The handle is inheritable, so CreateProcessA with inheritance on passes it to the child.
  // Shared reading lets Lines read the file while the child writes, and CREATE_ALWAYS empties a
  // file left from an earlier run.
  return CreateFileA(orc_Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &t_Security, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

C_ChildProcess::~C_ChildProcess() {
  if (mpt_Impl != nullptr) {
    int s32_Code = 0;
    if (!Wait(0U, s32_Code)) {
      Kill();
    }
    delete mpt_Impl;
  }
}

bool C_ChildProcess::Start(const std::vector<std::string> &orc_Args, const std::string &orc_Folder,
                           const std::string &orc_OutFile, const std::string &orc_ErrFile) {
  if ((mpt_Impl != nullptr) || orc_Args.empty()) {
    return false;
  }
  std::string c_CommandLine;
  for (const std::string &rc_Arg : orc_Args) {
    // The arguments are joined with single spaces; orc_Args[0] goes in too, as the first word the
    // child's parser sees.
    c_CommandLine += (c_CommandLine.empty() ? "" : " ") + Quote(rc_Arg);
  }
  // The child writes to files of its own: the test's own output (CTest's pipe) is not handed on,
  // so that nothing the child leaves running (under Wine, its console host) holds it open once
  // the test program has ended.
  for (const DWORD u32_Std : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    (void)SetHandleInformation(GetStdHandle(u32_Std), HANDLE_FLAG_INHERIT, 0U);
  }
  const HANDLE pv_Out = OpenOutput(orc_OutFile);
  const HANDLE pv_Err = OpenOutput(orc_ErrFile);
  bool q_Started = false;
  if ((pv_Out != INVALID_HANDLE_VALUE) && (pv_Err != INVALID_HANDLE_VALUE)) {
    STARTUPINFOA t_Startup{};
    t_Startup.cb = sizeof(t_Startup);
    t_Startup.dwFlags = STARTF_USESTDHANDLES;
    // Standard input is passed on unchanged; only output and error are redirected.
    t_Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    t_Startup.hStdOutput = pv_Out;
    t_Startup.hStdError = pv_Err;
    PROCESS_INFORMATION t_Process{};
    std::vector<char> c_Buffer(c_CommandLine.begin(), c_CommandLine.end());
    c_Buffer.push_back('\0');
    // The program path is given apart from the command line, so no search for it takes place; the
    // child starts in orc_Folder without a console window.
    if (CreateProcessA(orc_Args[0].c_str(), c_Buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       orc_Folder.c_str(), &t_Startup, &t_Process) != FALSE) {
      (void)CloseHandle(t_Process.hThread);
      mpt_Impl = new T_Impl;
      mpt_Impl->pv_Process = t_Process.hProcess;
      mpt_Impl->u32_ProcessId = t_Process.dwProcessId;
      q_Started = true;
    }
  }
  if (!q_Started) {
    // Seen once under Wine with other test programs running: the reason, for the test's log.
    std::fprintf(stderr, "starting %s failed: error %lu\n", orc_Args[0].c_str(),
                 static_cast<unsigned long>(GetLastError()));
  }
  // The parent's copies are closed whether or not the start worked; a started child keeps its own
  // inherited copies.
  if (pv_Out != INVALID_HANDLE_VALUE) (void)CloseHandle(pv_Out);
  if (pv_Err != INVALID_HANDLE_VALUE) (void)CloseHandle(pv_Err);
  return q_Started;
}

std::uint32_t C_ChildProcess::ProcessId() const { return (mpt_Impl != nullptr) ? mpt_Impl->u32_ProcessId : 0U; }

bool C_ChildProcess::Wait(std::uint32_t ou32_Ms, int &ors32_ExitCode) {
  if ((mpt_Impl == nullptr) || (mpt_Impl->pv_Process == nullptr)) {
    return true;
  }
  // A time-out or a failed wait both give false, and callers then kill the child.
  if (WaitForSingleObject(mpt_Impl->pv_Process, ou32_Ms) != WAIT_OBJECT_0) {
    return false;
  }
  DWORD u32_Code = 0U;
  (void)GetExitCodeProcess(mpt_Impl->pv_Process, &u32_Code);
  // Once the handle is closed, a second Wait returns true without touching ors32_ExitCode.
  ors32_ExitCode = static_cast<int>(u32_Code);
  (void)CloseHandle(mpt_Impl->pv_Process);
  mpt_Impl->pv_Process = nullptr;
  return true;
}

void C_ChildProcess::Kill() {
  // Exit code 137 is given to the killed process; the wait is capped at 10 s, and the handle is
  // closed either way.
  if ((mpt_Impl != nullptr) && (mpt_Impl->pv_Process != nullptr)) {
    (void)TerminateProcess(mpt_Impl->pv_Process, 137U);
    (void)WaitForSingleObject(mpt_Impl->pv_Process, 10000U);
    (void)CloseHandle(mpt_Impl->pv_Process);
    mpt_Impl->pv_Process = nullptr;
  }
}

std::string SystemPath(const std::string &orc_Path) {
  std::string c_Path = orc_Path;
  // Only paths starting with / change: /tmp/x/zeltcp.dll becomes Z:\tmp\x\zeltcp.dll, while
  // relative and Windows paths pass through unchanged.
  if (!c_Path.empty() && (c_Path[0] == '/')) {
    for (char &rcn_Char : c_Path) {
      if (rcn_Char == '/') rcn_Char = '\\';
    }
    c_Path = "Z:" + c_Path;
  }
  return c_Path;
}

std::string ForeignLibraryPath() { return "kernel32.dll"; }

}  // namespace zelcanhosttest
