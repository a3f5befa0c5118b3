// Starting child processes; the child inherits the environment and the current directory.
// A program named without a directory part is searched for: on PATH here; on Windows with
// ".exe" added to a name without extension, in the executable's own directory, the system
// directory, the Windows directory, then PATH.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/result.hpp"

namespace tivar::platform {

enum class Input { inherit, null_device };
enum class Output { null_device, inherit, capture };

struct ProcessRequest {
  std::string program;
  std::vector<std::string> args;
  Input stdin_mode = Input::inherit;
  Output stdout_mode = Output::inherit;
  Output stderr_mode = Output::inherit;
  bool wait = true;  // false: started and left; nobody waits for it (it is reaped in the background)
  // With `wait`: once this much time has passed the child is killed (SIGKILL) and reaped,
  // and the outcome says `timed_out`. Empty: no limit.
  std::optional<std::chrono::milliseconds> time_limit;
  bool no_window = false;  // Windows: CREATE_NO_WINDOW, no console window for a console program
};

struct ProcessOutcome {
  pid_t pid = 0;
  std::optional<int> exit_code;  // empty when killed by a signal, when not waited for, or timed out
  int term_signal = 0;
  bool timed_out = false;  // ended at the time limit; what it wrote until then is kept
  std::string out;  // captured bytes, unchanged
  std::string err;
};

// The full path of a program: the name itself when it has a directory part, else the first
// file found by the search above (here: a regular, executable file). Error: "program not found".
Result<std::string> find_program(const std::string& name);

// Errors: "program not found", or "{message} (os error {code})".
Result<ProcessOutcome> run_process(const ProcessRequest& request);

// The running executable's own full path.
Result<std::string> current_exe_path();

}  // namespace tivar::platform
