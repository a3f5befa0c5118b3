// The self-updater's invoke commands: each reads the call's arguments in order, runs the
// updater's plain function and answers.
#pragma once

#include "framework/invoke.hpp"

namespace tivar::shell {

inline constexpr const char* kUpdateProgressEvent = "tivar://update-progress";

void tivar_update_begin(fw::Call& call);
void tivar_update_chunk(fw::Call& call);
void tivar_update_install(fw::Call& call);

}  // namespace tivar::shell
