// The names of the shell's own commands: the permission set grants each of them, and the
// shell's dispatch (src/main/invoke_handler.cpp) binds each served one to its handler, checked
// at compile time against this list.
#pragma once

#include <array>
#include <string_view>

namespace tivar::manifest {

// In byte order, as the permission set lists them.
inline constexpr std::array<std::string_view, 20> kShellCommands = {
    "ruvo_devtools",        "ruvo_private_window",      "ruvo_set_options",   "tivar_app_ready",
    "tivar_gate_open",      "tivar_gate_show",          "tivar_open_app_window", "tivar_open_window",
    "tivar_signin_forget",  "tivar_signin_forget_here", "tivar_signin_mint",  "tivar_signin_share",
    "tivar_signin_state",   "tivar_update_begin",       "tivar_update_chunk", "tivar_update_install",
    "tivar_window_ctl",     "tts_available",            "tts_speak",          "tts_stop",
};

// The deliberate exceptions: granted, but served by no handler, so that a page calling them
// gets "Command {} not found".
inline constexpr std::array<std::string_view, 3> kUnservedShellCommands = {
    "ruvo_devtools",
    "ruvo_private_window",
    "ruvo_set_options",
};

}  // namespace tivar::manifest
