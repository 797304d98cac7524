// Sets an environment variable for the life of the object and restores it afterwards.
#pragma once

#include <optional>
#include <string>

namespace zeltest {

// The variable is set to the value (removed for nullopt) in the process's environment, where
// getenv and child processes see it; the destructor puts back what was there before.
class EnvGuard {
 public:
  EnvGuard(std::string name, const std::optional<std::string> &value);
  ~EnvGuard();
  EnvGuard(const EnvGuard &) = delete;
  EnvGuard &operator=(const EnvGuard &) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Sets (nullopt: removes) a variable of the process's environment.
void SetEnv(const std::string &name, const std::optional<std::string> &value);

}  // namespace zeltest
