/*
 * Translates between the sign-in's error kinds, the network's error kinds and the words reported
 * for them.
 */
#include "tivar/signin/error.hpp"

namespace tivar::signin {

std::string signin_error_word(const SigninError& error) {
  switch (error.kind) {
    case SigninError::Kind::busy: return "busy";
    case SigninError::Kind::refused: return "refused";
    case SigninError::Kind::no_vault: return "no-vault";
    case SigninError::Kind::carried: return error.carried;
  }
  // An enum can hold a value outside its named ones; such a kind ends here.
  return error.carried;
}

SigninError signin_error_from(NetErrorKind kind) {
  switch (kind) {
    case NetErrorKind::refused: return {SigninError::Kind::refused, {}};
    case NetErrorKind::unavailable: return {SigninError::Kind::carried, "unavailable"};
    case NetErrorKind::bad_reply: return {SigninError::Kind::carried, "bad-reply"};
  }
  // An unnamed network kind counts as unavailable, never as refused.
  return {SigninError::Kind::carried, "unavailable"};
}

}  // namespace tivar::signin
