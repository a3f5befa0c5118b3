#include "src/main/invoke_handler.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "framework/tasks.hpp"
#include "manifest/shell_commands.hpp"
#include "src/main/app_commands.hpp"
#include "src/main/app_host_page.hpp"
#include "src/main/speech_commands.hpp"
#include "src/main/update_commands.hpp"
#include "src/main/window_commands.hpp"
#include "src/signin/signin_commands.hpp"

namespace tivar::shell {
namespace {

constexpr OwnPageTest kAnyPage{};
constexpr OwnPageTest kOwnPageNo{.refusal = "no"};

constexpr std::array<ShellCommand, 17> kCommands = {{
    {"tivar_app_ready", tivar_app_ready, Runs::at_once, {.refusal = "ready: not the application's own page"}},
    {"tivar_gate_open", tivar_gate, Runs::at_once, {.refusal = "gate: not the application's own page"}},
    {"tivar_gate_show", tivar_gate, Runs::at_once, {.refusal = "gate: not the application's own page"}},
    {"tivar_open_app_window", tivar_open_app_window, Runs::at_once, kAnyPage},
    {"tivar_open_window", tivar_open_window, Runs::as_task, kAnyPage},
    {"tivar_signin_forget", tivar_signin_forget, Runs::as_task, kAnyPage},
    {"tivar_signin_forget_here", tivar_signin_forget_here, Runs::as_task, kOwnPageNo},
    {"tivar_signin_mint", tivar_signin_mint, Runs::as_task, {.refusal = "no", .argument_first = "access"}},
    {"tivar_signin_share", tivar_signin_share, Runs::as_task, {.refusal = "no", .argument_first = "ticket"}},
    {"tivar_signin_state", tivar_signin_state, Runs::at_once, kOwnPageNo},
    {"tivar_update_begin", tivar_update_begin, Runs::at_once, kAnyPage},
    {"tivar_update_chunk", tivar_update_chunk, Runs::at_once, kAnyPage},
    {"tivar_update_install", tivar_update_install, Runs::at_once, kAnyPage},
    {"tivar_window_ctl", tivar_window_ctl, Runs::as_task, kAnyPage},
    {"tts_available", tts_available_command, Runs::at_once, kAnyPage},
    {"tts_speak", tts_speak_command, Runs::at_once, kAnyPage},
    {"tts_stop", tts_stop_command, Runs::at_once, kAnyPage},
}};

template <class Names>
constexpr int count(const Names& names, std::string_view name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

// Every granted name is served by exactly one handler or is one of the exceptions, and
// nothing else is served.
constexpr bool serves_exactly_the_granted_names() {
  std::array<std::string_view, kCommands.size()> served{};
  std::transform(kCommands.begin(), kCommands.end(), served.begin(), [](const ShellCommand& c) { return c.name; });
  for (auto name : manifest::kShellCommands) {
    if (count(served, name) + count(manifest::kUnservedShellCommands, name) != 1) return false;
  }
  for (auto name : served) {
    if (count(manifest::kShellCommands, name) != 1) return false;
  }
  for (auto name : manifest::kUnservedShellCommands) {
    if (count(manifest::kShellCommands, name) != 1) return false;
  }
  return true;
}
static_assert(serves_exactly_the_granted_names(),
              "the dispatch table and manifest/shell_commands.hpp name different commands");

void run(const ShellCommand& command, fw::Call& call) {
  const OwnPageTest& test = command.own_page;
  if (!test.refusal.empty()) {
    if (!test.argument_first.empty()) {
      auto first = fw::arg_string(call, std::string(test.argument_first));
      if (!first) return fw::reply_error(call.reply, first.error());
    }
    if (!is_app_host_page(call)) return fw::reply_error(call.reply, std::string(test.refusal));
  }
  command.handler(call);
}

}  // namespace

std::span<const ShellCommand> shell_commands() { return kCommands; }

bool reads_json_text(std::string_view command) { return command == "tivar_update_chunk"; }

bool invoke_handler(fw::Call& call) {
  const std::string_view name = call.command;
  auto found = std::find_if(kCommands.begin(), kCommands.end(), [name](const ShellCommand& c) { return c.name == name; });
  if (found == kCommands.end()) return false;
  if (found->runs == Runs::at_once) {
    run(*found, call);
  } else {
    fw::spawn([command = &*found, call = std::move(call)]() mutable { run(*command, call); });
  }
  return true;
}

}  // namespace tivar::shell
