/*
 * Starts the shell binary in a fresh folder and process group and later ends that whole group.
 * start_shell fills in the run's folder and pid, shell_running polls and records the one
 * successful wait in `reaped`, and stop_shell uses both to signal, reap and reset. Standard error
 * goes to a file in the folder, so it can be read while the shell runs and after it has ended.
 */
#include "tests/e2e/page/shell_run.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/temp_dir.hpp"
#include "tests/fixtures/standin.hpp"

extern char** environ;

namespace tivar::e2e {

std::string make_temp_dir(const std::string& prefix) {
  // mkdtemp overwrites the X's in place, so it needs this writable copy; an empty return means
  // failure, and start_shell then leaves pid at 0.
  std::string templ = platform::temp_dir() + "/" + prefix + ".XXXXXX";
  if (!::mkdtemp(templ.data())) return {};
  return templ;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text, bool executable) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  if (executable) ::chmod(path.c_str(), 0755);
}

void start_shell(ShellRun& run, const std::vector<std::string>& args, const EnvChanges& env) {
  run.dir = make_temp_dir("shell");
  if (run.dir.empty()) return;

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // The whole "NAME=value" is stored under its name, so a later setting replaces the inherited
    // one instead of adding a duplicate.
    vars[kv.substr(0, kv.find('='))] = kv;
  }
  // Every run starts without the cache and storage of the one before.
  vars["XDG_CACHE_HOME"] = "XDG_CACHE_HOME=" + run.dir + "/cache";
  vars["XDG_DATA_HOME"] = "XDG_DATA_HOME=" + run.dir + "/data";
  // Applied last, so a test can override even the two folders above.
  for (const auto& [name, value] : env) {
    if (value) {
      vars[name] = name + "=" + *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of `vars`, which must stay unchanged until the spawn.
  for (auto& [name, kv] : vars) envp.push_back(kv.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_s{TIVAR_PELK_BIN};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string err_path = run.dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id, which is why stop_shell can signal -pid.
  posix_spawnattr_setpgroup(&attr, 0);
  if (posix_spawn(&run.pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) run.pid = 0;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
}

bool shell_running(ShellRun& run) {
  int status = 0;
  // Once reaped, the pid may belong to another process, so it is not waited for again.
  if (run.pid > 0 && !run.reaped && ::waitpid(run.pid, &status, WNOHANG) == run.pid) run.reaped = true;
  return run.pid > 0 && !run.reaped;
}

std::string shell_stderr(const ShellRun& run) { return read_file(run.dir + "/stderr.txt"); }

void stop_shell(ShellRun& run) {
  if (run.pid <= 0) return;
  const pid_t group = run.pid;
  ::kill(-group, SIGTERM);
  // The group holds the shell and the web and network processes it started; a member not
  // yet reaped still counts, so the shell is reaped on the way.
  auto all_gone = [&] { return !shell_running(run) && ::kill(-group, 0) != 0 && errno == ESRCH; };
  if (!standin::wait_until(all_gone, std::chrono::seconds(5), std::chrono::milliseconds(50))) {
    ::kill(-group, SIGKILL);
    int status = 0;
    // After SIGKILL a blocking wait is fine, but only if the polling has not already collected the
    // shell.
    if (!run.reaped) ::waitpid(run.pid, &status, 0);
  }
  run.pid = 0;
  run.reaped = false;
  // A sanitizer report of the shell or of its web processes goes to the test's own output,
  // where the sanitizer build's tests look for one.
  std::string text = shell_stderr(run);
  if (text.find("ERROR: AddressSanitizer") != std::string::npos || text.find(": runtime error: ") != std::string::npos)
    std::fprintf(stderr, "the shell's standard error:\n%s\n", text.c_str());
}

ShellRun::~ShellRun() { stop_shell(*this); }

}  // namespace tivar::e2e
