// The real shell as a child of a test: its own process group (so that its web processes
// end with it), its own WebKit data and cache folders, and the environment changes the
// test asks for. Ended when the ShellRun goes out of scope.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tivar::e2e {

// Name → value to set, or nullopt to remove from the test's own environment.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

struct ShellRun {
  pid_t pid = 0;
  std::string dir;  // holds the shell's stderr.txt and its WebKit data
  bool reaped = false;
  ShellRun() = default;
  ShellRun(const ShellRun&) = delete;
  ShellRun& operator=(const ShellRun&) = delete;
  ~ShellRun();
};

// Starts TIVAR_PELK_BIN with `args`. pid stays 0 when the start failed.
void start_shell(ShellRun& run, const std::vector<std::string>& args, const EnvChanges& env);

// False once the shell has ended (it is reaped then).
bool shell_running(ShellRun& run);

// What the shell wrote to standard error so far.
std::string shell_stderr(const ShellRun& run);

// SIGTERM to the shell's group, SIGKILL to what is left, and the shell reaped.
void stop_shell(ShellRun& run);

// A fresh folder under TMPDIR (the sandbox's temp dir, removed with it).
std::string make_temp_dir(const std::string& prefix);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text, bool executable = false);

}  // namespace tivar::e2e
