// The command-line sign-in switches: one operation of the shared sign-in without a window,
// one result line, an exit code.
#pragma once

namespace tivar::shell {

enum class SigninSwitch { state, signout };

// Writes the result line and returns the exit code: 0, or 2 when the sign-out failed.
int run_signin_switch_body(SigninSwitch which);

// The same, then ends the process with that code (standard output flushed first).
[[noreturn]] void run_signin_switch(SigninSwitch which);

}  // namespace tivar::shell
