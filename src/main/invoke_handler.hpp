// The one dispatcher of the shell's commands, made from one table: each served name with its
// handler, whether it runs at once or as a task, and whether only the application's own page
// may call it.
#pragma once

#include <span>
#include <string_view>

#include "framework/invoke.hpp"

namespace tivar::shell {

enum class Runs {
  at_once,  // on the event loop that delivers the call
  as_task,  // on the worker pool
};

// Made before the handler runs. A caller that is not the application's own page
// (app_host_page.hpp) gets `refusal`; no test when it is empty.
struct OwnPageTest {
  std::string_view refusal;
  // Read before the test, so that its argument error wins even on a foreign page.
  std::string_view argument_first;
};

struct ShellCommand {
  std::string_view name;
  void (*handler)(fw::Call& call);
  Runs runs;
  OwnPageTest own_page;
};

// Every served command, each name once; the names the permission set grants beside the
// deliberate exceptions (manifest/shell_commands.hpp).
std::span<const ShellCommand> shell_commands();

// The commands that read their arguments' JSON text themselves: the update chunk, whose
// text may be hundreds of megabytes.
bool reads_json_text(std::string_view command);

// True for every served name (the command answers the call itself); false leaves the call
// unanswered so that the framework answers "Command {} not found".
bool invoke_handler(fw::Call& call);

}  // namespace tivar::shell
