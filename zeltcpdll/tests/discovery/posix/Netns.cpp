/*
 * Builds and removes the namespace pair by running the ip program as a child process for every
 * step; each call gives empty text on success, else the reason. The constructor first deletes
 * stale namespaces with the prefix, then adds both namespaces, records each in mc_Made for the
 * destructor, and sets up the veth pair, addresses and links, stopping at the first failing step
 * with its reason in mc_Error. RunInHost enters the host namespace on a new thread, so the
 * caller's thread keeps its own namespace.
 */
#include "tests/discovery/posix/Netns.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Childprocess.h"

namespace lumeshtest {
namespace {

const char hacn_PREFIX[] = "zellumesh-";
const char hacn_NETNS_DIR[] = "/run/netns/";

// Takes the first executable of the usual install paths; empty when none is, which Ip reports as
// not installed.
std::string IpPath() {
  for (const char *pcn_Path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
    if (access(pcn_Path, X_OK) == 0) {
      return pcn_Path;
    }
  }
  return std::string();
}

// Runs ip with the arguments; empty when it succeeded, else its error output.
std::string Ip(const std::vector<std::string> &orc_Args) {
  const std::string c_Ip = IpPath();
  if (c_Ip.empty()) {
    return "the ip program is not installed";
  }
  // A new folder for each call holds the child's out and err files; it is removed on every path
  // past this point.
  char acn_Dir[] = "/tmp/zellumesh-ip-XXXXXX";
  if (mkdtemp(acn_Dir) == nullptr) {
    return "no temporary folder";
  }
  const std::string c_Dir = acn_Dir;
  std::vector<std::string> c_Args = {c_Ip};
  c_Args.insert(c_Args.end(), orc_Args.begin(), orc_Args.end());
  std::string c_Result;
  {
    zelcanhosttest::C_ChildProcess c_Child;
    int s32_Code = -1;
    if (!c_Child.Start(c_Args, c_Dir, c_Dir + "/out", c_Dir + "/err")) {
      c_Result = "cannot start " + c_Ip;
    } else if (!c_Child.Wait(20000U, s32_Code)) {
      c_Result = "ip did not finish";
    } else if (s32_Code != 0) {
      // Names the command and appends ip's error output, such as "ip netns add zellumesh-42-0-h: "
      // followed by what ip printed.
      c_Result = "ip";
      for (const std::string &rc_Arg : orc_Args) {
        c_Result += " " + rc_Arg;
      }
      std::ifstream c_Err(c_Dir + "/err");
      c_Result += ": " + std::string(std::istreambuf_iterator<char>(c_Err), std::istreambuf_iterator<char>());
    }
  }
  std::error_code c_Ignored;
  std::filesystem::remove_all(c_Dir, c_Ignored);
  return c_Result;
}

// Removes the namespaces of earlier runs whose process has gone.
void RemoveLeftovers() {
  DIR *const pt_Dir = opendir(hacn_NETNS_DIR);
  if (pt_Dir == nullptr) {
    return;
  }
  std::vector<std::string> c_Stale;
  for (dirent *pt_Entry = readdir(pt_Dir); pt_Entry != nullptr; pt_Entry = readdir(pt_Dir)) {
    const std::string c_Name = pt_Entry->d_name;
    if (c_Name.rfind(hacn_PREFIX, 0) != 0) {
      continue;
    }
    // The pid follows the prefix: for "zellumesh-1234-0-h" strtol reads 1234 and stops at the
    // dash. Only ESRCH (no such process) marks it stale; EPERM means the process exists and its
    // namespaces are kept.
    const std::int64_t s64_Pid = std::strtol(c_Name.c_str() + sizeof(hacn_PREFIX) - 1U, nullptr, 10);
    if ((s64_Pid > 0) && (kill(static_cast<pid_t>(s64_Pid), 0) != 0) && (errno == ESRCH)) {
      c_Stale.push_back(c_Name);
    }
  }
  // Deletions wait until the directory has been read.
  closedir(pt_Dir);
  for (const std::string &rc_Name : c_Stale) {
    (void)Ip({"netns", "del", rc_Name});
  }
}

// Two paths are the same namespace when device and inode numbers both match.
bool SameFile(const std::string &orc_A, const std::string &orc_B) {
  struct stat t_A {};
  struct stat t_B {};
  return (stat(orc_A.c_str(), &t_A) == 0) && (stat(orc_B.c_str(), &t_B) == 0) && (t_A.st_dev == t_B.st_dev) &&
         (t_A.st_ino == t_B.st_ino);
}

}  // namespace

C_NetnsPair::C_NetnsPair(const std::vector<std::string> &orc_HostAddresses, const std::string &orc_DeviceAddress) {
  static std::atomic<int> c_Counter{0};
  RemoveLeftovers();
  const std::string c_Stem = hacn_PREFIX + std::to_string(getpid()) + "-" + std::to_string(c_Counter++);
  mc_Host = c_Stem + "-h";
  mc_Device = c_Stem + "-d";
  for (const std::string &rc_Name : {mc_Host, mc_Device}) {
    mc_Error = Ip({"netns", "add", rc_Name});
    if (!mc_Error.empty()) {
      mc_Error = "cannot make a network namespace (needs root): " + mc_Error;
      return;
    }
    // Only namespaces actually added are recorded, so the destructor deletes these and no others.
    mc_Made.push_back(rc_Name);
  }
  // The pair is made inside the host namespace, its other end moved to the device namespace:
  // nothing is added to the machine's own namespace.
  std::vector<std::vector<std::string>> c_Steps = {
      {"-n", mc_Host, "link", "add", "vh", "type", "veth", "peer", "name", "vd", "netns", mc_Device},
      {"-n", mc_Device, "addr", "add", orc_DeviceAddress + "/24", "dev", "vd"},
  };
  for (const std::string &rc_Address : orc_HostAddresses) {
    c_Steps.push_back({"-n", mc_Host, "addr", "add", rc_Address + "/24", "dev", "vh"});
  }
  for (const std::string &rc_Name : {mc_Host, mc_Device}) {
    c_Steps.push_back({"-n", rc_Name, "link", "set", "lo", "up"});
    c_Steps.push_back({"-n", rc_Name, "link", "set", (rc_Name == mc_Host) ? "vh" : "vd", "up"});
  }
  // The order matters: the veth pair must exist before its ends get addresses or are set up. On a
  // failure the namespaces made stay for the destructor.
  for (const std::vector<std::string> &rc_Step : c_Steps) {
    mc_Error = Ip(rc_Step);
    if (!mc_Error.empty()) {
      return;
    }
  }
}

C_NetnsPair::~C_NetnsPair() {
  for (const std::string &rc_Name : mc_Made) {
    (void)Ip({"netns", "del", rc_Name});
  }
}

bool C_NetnsPair::RunInHost(const std::function<void()> &orc_Body, std::string &orc_Error) const {
  if (!mc_Error.empty()) {
    orc_Error = mc_Error;
    return false;
  }
  const std::string c_Path = hacn_NETNS_DIR + mc_Host;
  bool q_Ran = false;
  std::thread c_Thread([&] {
    // setns moves only the calling thread, which is why the body runs on a thread of its own.
    const int s32_Fd = open(c_Path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool q_Entered = (s32_Fd >= 0) && (setns(s32_Fd, CLONE_NEWNET) == 0);
    if (s32_Fd >= 0) {
      (void)close(s32_Fd);
    }
    // Confirms entry by comparing this thread's own namespace file with the host's.
    const std::string c_Own = "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/ns/net";
    if (!q_Entered || !SameFile(c_Own, c_Path)) {
      orc_Error = "this thread is not in the namespace " + mc_Host;
      return;
    }
    orc_Body();
    q_Ran = true;
  });
  // The thread writes q_Ran and orc_Error by reference; joining before reading them keeps both
  // valid.
  c_Thread.join();
  return q_Ran;
}

std::vector<std::string> C_NetnsPair::DevicePrefix() const { return {IpPath(), "netns", "exec", mc_Device}; }

}  // namespace lumeshtest
