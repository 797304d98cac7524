/*
 * Sets or removes an environment variable, and EnvGuard puts back the value the variable had at
 * construction when it is destroyed.
 */
#include "zeltest/envguard.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zeltest {

void SetEnv(const std::string &name, const std::optional<std::string> &value) {
#if defined(_WIN32)
  // Both copies: the run time's (getenv) and the process's (children, GetEnvironmentVariable).
  SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
  (void)_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    (void)::setenv(name.c_str(), value->c_str(), 1);
  } else {
    (void)::unsetenv(name.c_str());
  }
#endif
}

EnvGuard::EnvGuard(std::string name, const std::optional<std::string> &value) : name_(std::move(name)) {
  // An unset variable leaves previous_ empty, so the destructor removes the variable rather than
  // setting it to an empty value.
  if (const char *old = std::getenv(name_.c_str()); old != nullptr) {
    previous_ = old;
  }
  SetEnv(name_, value);
}

EnvGuard::~EnvGuard() { SetEnv(name_, previous_); }

}  // namespace zeltest
