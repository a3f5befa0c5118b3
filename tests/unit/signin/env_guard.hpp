// Sets environment variables for one test and puts the old values back afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/env.hpp"

namespace tivar::signin::testing {

class EnvGuard {
 public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) (void)platform::env_set(name, *value);
      else (void)platform::env_unset(name);
    }
  }
  // nullopt unsets the variable.
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) saved_[name] = platform::env_raw(name);
    if (value) (void)platform::env_set(name, *value);
    else (void)platform::env_unset(name);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tivar::signin::testing
