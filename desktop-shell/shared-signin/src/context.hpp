// What every shared sign-in operation works with, its error words, the process-wide last
// sign-out acted on, and the one log line format.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "desktop-shell/shared-signin/src/net.hpp"
#include "desktop-shell/shared-signin/src/vault.hpp"

namespace tivar::signin {

inline constexpr std::chrono::milliseconds kLockTimeout{3000};

// Built by each operation for itself, in the order dir, vault, http; never shared.
struct SigninContext {
  std::string dir;
  VaultIds vault;
  HttpClient http;
  std::chrono::milliseconds lock_timeout = kLockTimeout;
};

SigninContext make_signin_context();

struct SigninError {
  enum class Kind { busy, refused, no_vault, carried } kind;
  std::string carried;  // "bad-token", "bad-ticket", "unavailable" or "bad-reply"
};

inline SigninError busy_error() { return {SigninError::Kind::busy, {}}; }
inline SigninError no_vault_error() { return {SigninError::Kind::no_vault, {}}; }

std::string signin_error_word(const SigninError& error);
SigninError signin_error_from(NetErrorKind kind);

// The last sign-out stamp this process acted on (ms since 1970). Written only by swaps.
inline std::atomic<std::int64_t> last_signed_out_seen{0};

// Off only when TIVAR_SHARED_SIGNIN, valid Unicode and trimmed of white space, is "0".
bool shared_signin_enabled();

// "[tivar-signin] {text}\n" on standard error in one write. Never pass a secret or an
// underlying error text: only the words of the shared sign-in.
void log_line(std::string_view text);

}  // namespace tivar::signin
