// Two network namespaces of the running test, "host" and "device", joined by a veth pair that
// carries private test addresses (/24), so that broadcasts of a test never reach the machine's
// own interfaces. Made by the constructor and removed by the destructor; namespaces that an
// earlier run left behind (its process gone) are removed first. Names: zellumesh-<pid>-<n>-h/d.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumeshtest {

class C_NetnsPair {
 public:
  C_NetnsPair(const std::vector<std::string> &orc_HostAddresses, const std::string &orc_DeviceAddress);
  ~C_NetnsPair();
  C_NetnsPair(const C_NetnsPair &) = delete;
  C_NetnsPair &operator=(const C_NetnsPair &) = delete;

  // Empty when both namespaces are ready; else why not (such as missing privileges).
  const std::string &Error() const { return mc_Error; }

  // Runs orc_Body on a thread inside the host namespace. The body is not run (false, with the
  // reason) when the thread cannot enter the namespace or is not in it afterwards.
  bool RunInHost(const std::function<void()> &orc_Body, std::string &orc_Error) const;
  // The command prefix that runs a program inside the device namespace.
  std::vector<std::string> DevicePrefix() const;

 private:
  std::string mc_Host;
  std::string mc_Device;
  std::string mc_Error;
  std::vector<std::string> mc_Made;  // namespaces to remove
};

}  // namespace lumeshtest
