// The framework's own commands, "plugin:{module}|{command}".
#pragma once

#include <span>
#include <string_view>

namespace tivar::fw {

struct Call;

using CoreHandler = void (*)(Call& call);

struct CoreCommand {
  std::string_view name;  // "{module}|{command}"
  CoreHandler run;
};

// Every command with a handler of its own.
std::span<const CoreCommand> core_commands();
// Modules that this shell does not have: each of their commands answers so.
std::span<const std::string_view> unsupported_core_modules();

// False: no such framework command, and the call is left unanswered.
bool run_core_command(Call& call);

}  // namespace tivar::fw
