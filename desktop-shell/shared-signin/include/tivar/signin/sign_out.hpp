// Sign-out everywhere: revoke the stored refresh token with the platform, delete the shared
// record and write a new sign-out stamp, all under the device lock. The running apps of the
// platform see the stamp and drop their web sign-in.
#pragma once

#include "platform/result.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/error.hpp"

namespace tivar::signin {

// True when a valid record was stored at the start. Errors: busy or no_vault only.
Result<bool, SigninError> sign_out_everywhere(const SigninContext& context);

// The stamp that follows old at time now: never smaller than old + 1.
std::int64_t next_stamp(std::int64_t now, std::int64_t old);

}  // namespace tivar::signin
