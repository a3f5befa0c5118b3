#include "desktop-shell/shared-signin/src/context.hpp"

#include "desktop-shell/shared-signin/src/shared_dir.hpp"
#include "desktop-shell/shared-signin/src/text.hpp"
#include "platform/env.hpp"
#include "platform/std_stream.hpp"

namespace tivar::signin {

SigninContext make_signin_context() {
  SigninContext context;
  context.dir = shared_dir();
  context.vault = vault_ids();
  context.http = http_client();
  context.lock_timeout = kLockTimeout;
  return context;
}

std::string signin_error_word(const SigninError& error) {
  switch (error.kind) {
    case SigninError::Kind::busy: return "busy";
    case SigninError::Kind::refused: return "refused";
    case SigninError::Kind::no_vault: return "no-vault";
    case SigninError::Kind::carried: return error.carried;
  }
  return error.carried;
}

SigninError signin_error_from(NetErrorKind kind) {
  switch (kind) {
    case NetErrorKind::refused: return {SigninError::Kind::refused, {}};
    case NetErrorKind::unavailable: return {SigninError::Kind::carried, "unavailable"};
    case NetErrorKind::bad_reply: return {SigninError::Kind::carried, "bad-reply"};
  }
  return {SigninError::Kind::carried, "unavailable"};
}

bool shared_signin_enabled() {
  auto value = platform::env_raw("TIVAR_SHARED_SIGNIN");
  if (!value || !is_valid_utf8(*value)) return true;
  return trim_unicode_space(*value) != "0";
}

void log_line(std::string_view text) {
  std::string line = "[tivar-signin] ";
  line += text;
  line += '\n';
  platform::write_stderr(line);  // no reader attached: the line is lost, which is no error
}

}  // namespace tivar::signin
