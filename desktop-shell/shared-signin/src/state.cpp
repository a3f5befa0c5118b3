#include "tivar/signin/state.hpp"

#include "platform/env.hpp"
#include "platform/unicode_text.hpp"

namespace tivar::signin {

bool shared_signin_enabled() {
  auto value = platform::env_raw("TIVAR_SHARED_SIGNIN");
  if (!value || !platform::is_valid_utf8(*value)) return true;
  return platform::trim_unicode_space(*value) != "0";
}

}  // namespace tivar::signin
