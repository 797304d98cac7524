/*
 * Starts each test child with fork and execv, with its standard output and error sent to two files
 * and its working folder changed before the program runs. The impl keeps two process ids. t_Pid is
 * the one still to be reaped and becomes -1 once Wait or Kill has collected the child. t_Started
 * keeps the value so ProcessId still answers afterwards. The destructor polls once and kills what
 * still runs, so a started child never outlives its object.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <math.h>

#include "Childprocess.h"

namespace zelcanhosttest {

struct C_ChildProcess::T_Impl {
  pid_t t_Pid = -1;
  pid_t t_Started = -1;
};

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
  // One object runs at most one child: a second Start, or an empty argument list, is refused and
  // nothing is forked.
  if ((mpt_Impl != nullptr) || orc_Args.empty()) {
    return false;
  }
  std::vector<char *> c_Argv;
  for (const std::string &rc_Arg : orc_Args) {
    // The pointers point into the strings of orc_Args; fork gives the child its own copy of that
    // memory, so they stay valid up to execv.
    c_Argv.push_back(const_cast<char *>(rc_Arg.c_str()));
  }
  c_Argv.push_back(nullptr);
  const pid_t t_Pid = fork();
  if (t_Pid < 0) {
    return false;
  }
  if (t_Pid == 0) {
    // Only async-signal-safe calls from here on.
    const int s32_Out = open(orc_OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int s32_Err = open(orc_ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if ((s32_Out < 0) || (s32_Err < 0) || (chdir(orc_Folder.c_str()) != 0) || (dup2(s32_Out, 1) < 0) ||
        (dup2(s32_Err, 2) < 0)) {
      // Exit code 126 marks a child that could not open its files, change folder or redirect; 127
      // below marks execv failing, such as a wrong program path.
      _exit(126);
    }
    execv(c_Argv[0], c_Argv.data());
    _exit(127);
  }
  mpt_Impl = new T_Impl;
  mpt_Impl->t_Pid = t_Pid;
  mpt_Impl->t_Started = t_Pid;
  return true;
}

std::uint32_t C_ChildProcess::ProcessId() const {
  return ((mpt_Impl != nullptr) && (mpt_Impl->t_Started > 0)) ? static_cast<std::uint32_t>(mpt_Impl->t_Started) : 0U;
}

bool C_ChildProcess::Wait(std::uint32_t ou32_Ms, int &ors32_ExitCode) {
  if ((mpt_Impl == nullptr) || (mpt_Impl->t_Pid < 0)) {
    return true;
  }
  struct timespec t_Start;
  (void)clock_gettime(CLOCK_MONOTONIC, &t_Start);
  for (;;) {
    int s32_Status = 0;
    const pid_t t_Done = waitpid(mpt_Impl->t_Pid, &s32_Status, WNOHANG);
    if (t_Done == mpt_Impl->t_Pid) {
      // A normal end gives the program's own exit code; an end by a signal gives 128 plus the
      // signal number.
      ors32_ExitCode = WIFEXITED(s32_Status) ? WEXITSTATUS(s32_Status) : (128 + WTERMSIG(s32_Status));
      mpt_Impl->t_Pid = -1;
      return true;
    }
    struct timespec t_Now;
    (void)clock_gettime(CLOCK_MONOTONIC, &t_Now);
    // Example: started at 5.900 s and now 6.100 s gives 1 * 1000 + (100000000 - 900000000) /
    // 1000000 = 1000 - 800 = 200 ms.
    const long long s64_Elapsed = (static_cast<long long>(t_Now.tv_sec - t_Start.tv_sec) * 1000LL) +
                                  ((t_Now.tv_nsec - t_Start.tv_nsec) / 1000000L);
    // A waitpid error also gives false, so callers kill the child; with ou32_Ms = 0 the child is
    // checked exactly once.
    if ((t_Done < 0) || (s64_Elapsed >= static_cast<long long>(ou32_Ms))) {
      return false;
    }
    usleep(10000);
  }
}

void C_ChildProcess::Kill() {
  if ((mpt_Impl != nullptr) && (mpt_Impl->t_Pid > 0)) {
    (void)kill(mpt_Impl->t_Pid, SIGKILL);
    int s32_Status = 0;
    (void)waitpid(mpt_Impl->t_Pid, &s32_Status, 0);
    mpt_Impl->t_Pid = -1;
  }
}

std::string SystemPath(const std::string &orc_Path) { return orc_Path; }

std::string ForeignLibraryPath() {
  Dl_info t_Info{};
  // dladdr on the address of cosh (the double overload, picked by the cast) names the file of the
  // math library this program has loaded; the fixed path is used only when that lookup fails.
  if ((dladdr(reinterpret_cast<void *>(static_cast<double (*)(double)>(&::cosh)), &t_Info) != 0) &&
      (t_Info.dli_fname != nullptr)) {
    return t_Info.dli_fname;
  }
  return "/lib/x86_64-linux-gnu/libm.so.6";
}

}  // namespace zelcanhosttest
