// What every shared sign-in operation works with.
#pragma once

#include <chrono>
#include <string>

#include "tivar/signin/net.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::signin {

inline constexpr std::chrono::milliseconds kLockTimeout{3000};

// Built by each operation for itself, in the order dir, vault, http; never shared.
struct SigninContext {
  std::string dir;
  VaultIds vault;
  HttpClient http;
  std::chrono::milliseconds lock_timeout = kLockTimeout;
};

// In the shared directory that the environment names at this moment (shared_dir.hpp), or in `dir`.
SigninContext make_signin_context();
SigninContext make_signin_context(std::string dir);

}  // namespace tivar::signin
