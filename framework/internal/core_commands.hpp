// The framework's own commands, "plugin:{module}|{command}".
#pragma once

namespace tivar::fw {

struct Call;

// False: no such framework command, and the call is left unanswered.
bool run_core_command(Call& call);

}  // namespace tivar::fw
