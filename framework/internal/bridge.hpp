// The UI side of the invoke bridge: a window's web view receives calls, checks them and runs
// them.
#pragma once

#include "framework/app.hpp"
#include "manifest/access_check.hpp"

namespace tivar::fw {

struct Call;
struct WindowRec;

void connect_bridge(const App& app, WindowRec& rec);

// The access check of a call from `page` (caller_page of its document).
manifest::AccessDecision check_caller(const Call& call, const manifest::CallerPage& page);

// The framework's commands or the shell's handler, after the access check; exactly one answer.
void run_call(Call& call);

}  // namespace tivar::fw
