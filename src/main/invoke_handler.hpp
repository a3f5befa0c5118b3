// The one dispatcher of the shell's commands.
#pragma once

#include "framework/invoke.hpp"

namespace tivar::shell {

// True for every served name (the command answers the call itself); false leaves the call
// unanswered so that the framework answers "Command {} not found".
bool invoke_handler(fw::Call& call);

}  // namespace tivar::shell
