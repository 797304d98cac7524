// Linux: the tmpfs lies in a mount namespace of the body's thread; a seccomp filter of that
// thread refuses the truncation calls.
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

#include "zeltest/smalldisk.h"

#if defined(__x86_64__)
// The audit architecture that the filter compares with each call's own; on other processors it
// stays undefined and RefuseFileTruncation reports that it has no filter.
#define ZELTEST_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define ZELTEST_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

namespace zeltest {

namespace {
// Reads errno as it stands, so it has to be called right after the failing call, before anything
// else can change errno.
std::string Why(const std::string &what) {
  return what + ": " + std::error_code(errno, std::generic_category()).message();
}
}  // namespace

bool RunOnSmallDisk(const std::string &folder, unsigned size_kib, const std::function<void()> &body,
                    std::string &error) {
  bool ran = false;
  std::string why;
  // The namespace, the mount and the current folder belong to this thread alone; the calling
  // thread only joins it, so why and ran are read after the join without a lock.
  std::thread thread([&] {
    // CLONE_NEWNS also gives the thread a current folder of its own.
    if (::unshare(CLONE_NEWNS) != 0) {
      why = Why("cannot make a mount namespace of the test's own (needs root)");
      return;
    }
    // The mounts of the new namespace stop passing mounts on to the machine's.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why = Why("cannot make the mounts of the test's namespace private");
      return;
    }
    // With size_kib 512 the options are "size=512k,mode=0700", and the tmpfs root folder is open
    // to its owner only.
    const std::string options = "size=" + std::to_string(size_kib) + "k,mode=0700";
    if (::mount("zeltest-smalldisk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
      why = Why("cannot mount a tmpfs on " + folder);
      return;
    }
    if (::chdir(folder.c_str()) != 0) {
      why = Why("cannot enter " + folder);
      return;
    }
    body();
    // Set only once body has returned; when a step before fails, body never runs and why holds the
    // reason.
    ran = true;
  });
  thread.join();
  error = why;
  return ran;
}

bool FillDisk(const std::string &name) {
  // O_EXCL makes the call fail when the name already exists, so no file is overwritten and the
  // result is false.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  const std::vector<char> zeros(64 * 1024, 0);
  bool full = false;
  for (;;) {
    const ssize_t n = ::write(fd, zeros.data(), zeros.size());
    // A short write counts as progress; the next write then reports ENOSPC. An interrupted write
    // is simply retried.
    if (n > 0 || (n < 0 && errno == EINTR)) {
      continue;
    }
    // Only ENOSPC counts as full: any other error, and a write of zero bytes, end with false.
    full = n < 0 && errno == ENOSPC;
    break;
  }
  ::close(fd);
  return full;
}

bool RefuseFileTruncation(std::string &error) {
#if !defined(ZELTEST_AUDIT_ARCH)
  error = "no system call filter for this processor";
  return false;
#else
  // Calls of another architecture are allowed. An ftruncate jumps over the truncate test to the
  // EIO return; a truncate falls through to it; every other call skips it to reach the final
  // allow.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ZELTEST_AUDIT_ARCH, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ftruncate, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_truncate, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
  // Both act on the calling thread only.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
    // A thread without CAP_SYS_ADMIN may install a filter only after setting no_new_privs, which
    // is why that comes first.
    error = Why("cannot install a system call filter");
    return false;
  }
  return true;
#endif
}

}  // namespace zeltest
