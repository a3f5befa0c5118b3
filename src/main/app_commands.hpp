// The small commands: the panel's ready and gate signals (for the application's own page
// only, which the dispatch tests), and a second instance.
#pragma once

#include "framework/invoke.hpp"

namespace tivar::shell {

void tivar_app_ready(fw::Call& call);
// tivar_gate_open and tivar_gate_show share this body.
void tivar_gate(fw::Call& call);
void tivar_open_app_window(fw::Call& call);

}  // namespace tivar::shell
