// The shared sign-in's failures and the words they are reported with.
#pragma once

#include <string>

#include "tivar/signin/net.hpp"

namespace tivar::signin {

struct SigninError {
  enum class Kind { busy, refused, no_vault, carried } kind;
  std::string carried;  // "bad-token", "bad-ticket", "unavailable" or "bad-reply"
};

inline SigninError busy_error() { return {SigninError::Kind::busy, {}}; }
inline SigninError no_vault_error() { return {SigninError::Kind::no_vault, {}}; }

std::string signin_error_word(const SigninError& error);
SigninError signin_error_from(NetErrorKind kind);

}  // namespace tivar::signin
