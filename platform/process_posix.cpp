/*
 * Finds and starts programs with posix_spawn and, when asked to wait, gathers their output,
 * applies the time limit and reaps them. run_process resolves the program, routes the streams,
 * spawns, and then hands the read ends to collect. With a limit collect also reaps the child and
 * reports it through reaped; otherwise the blocking waitpid after it does. The pid may be
 * signalled or waited for only while reaped is false.
 */
#include "platform/process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/env.hpp"
#include "platform/fd.hpp"
#include "platform/os_error.hpp"

extern char** environ;

namespace tivar::platform {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  // The type check is needed because directories usually pass X_OK too. stat follows links, so a
  // link to an executable file counts.
  return S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

struct Pipe {
  UniqueFd read, write;
};

Status<> make_pipe(Pipe& p) {
  int fds[2];
  // O_CLOEXEC keeps both ends from leaking into children, including those other threads start
  // meanwhile. Only the copy that dup2 makes on the target descriptor survives the exec.
  if (::pipe2(fds, O_CLOEXEC) != 0) return err(os_error_text(errno));
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return ok_status();
}

struct FileActions {
  posix_spawn_file_actions_t a;
  FileActions() { posix_spawn_file_actions_init(&a); }
  ~FileActions() { posix_spawn_file_actions_destroy(&a); }
};

Status<> route_output(FileActions& fa, Output mode, int target, Pipe& pipe) {
  switch (mode) {
    case Output::inherit:
      return ok_status();
    case Output::null_device:
      posix_spawn_file_actions_addopen(&fa.a, target, "/dev/null", O_WRONLY, 0);
      return ok_status();
    case Output::capture: {
      auto made = make_pipe(pipe);
      if (!made) return made;
      // The action records just the descriptor's number, so the write end must stay open until
      // posix_spawn has run.
      posix_spawn_file_actions_adddup2(&fa.a, pipe.write.get(), target);
      return ok_status();
    }
  }
  return ok_status();
}

using Clock = std::chrono::steady_clock;

// A descriptor that becomes readable when the child ends; -1 where the kernel has none.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Reads both captured streams at once, so that neither pipe fills up, until both end;
// with a deadline also until the child has ended (and been reaped into `status`, or
// `wait_error` set when it cannot be). False when the deadline came first.
bool collect(pid_t pid, UniqueFd& out, std::string& out_bytes, UniqueFd& err, std::string& err_bytes,
             std::optional<Clock::time_point> deadline, bool& reaped, int& status, int& wait_error) {
  UniqueFd pidfd(deadline ? open_pidfd(pid) : -1);
  char buf[65536];
  for (;;) {
    if (deadline && !reaped) {
      // WNOHANG, because blocking here would leave the pipes undrained. A failed wait also counts
      // as reaped, so that nothing signals or waits for this pid later.
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r < 0 && errno != EINTR) wait_error = errno;
      reaped = r == pid || wait_error != 0;
    }
    bool child_done = reaped || !deadline;
    if (!out.is_open() && !err.is_open() && child_done) return true;
    int timeout_ms = -1;
    if (deadline) {
      // Rounded up, so that 0.4 ms left polls for 1 ms instead of counting as expired.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      // This can happen with the child already reaped: a grandchild that inherited a pipe's write
      // end keeps the stream open.
      if (left <= 0) return false;
      // Capped at a minute so that the value fits an int; the next round works out the rest.
      timeout_ms = static_cast<int>(std::min<long long>(left, 60000));
      // Without a pidfd the child's end is noticed by looking again now and then.
      if (!reaped && !pidfd.is_open()) timeout_ms = std::min(timeout_ms, 10);
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (out.is_open()) fds[n++] = {out.get(), POLLIN, 0};
    if (err.is_open()) fds[n++] = {err.get(), POLLIN, 0};
    if (!reaped && pidfd.is_open()) fds[n++] = {pidfd.get(), POLLIN, 0};
    if (::poll(fds, n, timeout_ms) < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    for (nfds_t i = 0; i < n; ++i) {
      // The pidfd only wakes the poll; waitpid at the top of the loop does the reaping.
      if (fds[i].revents == 0 || fds[i].fd == pidfd.get()) continue;
      UniqueFd& src = fds[i].fd == out.get() ? out : err;
      std::string& dst = fds[i].fd == out.get() ? out_bytes : err_bytes;
      ssize_t got = ::read(src.get(), buf, sizeof buf);
      if (got > 0) {
        dst.append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of stream or a read error drops this stream from the next poll, while EINTR leaves
        // it open for another try.
        src.reset();
      }
    }
  }
}

}  // namespace

Result<std::string> find_program(const std::string& name) {
  if (name.empty()) return err(kProgramNotFound);
  if (name.find('/') != std::string::npos) return name;
  auto path = env_raw("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  size_t start = 0;
  // The comparison includes the end, so that a trailing colon yields one last, empty entry.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    // An empty entry means the current directory: "/bin::/opt" tries /bin, then ".", then /opt.
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return err(kProgramNotFound);
}

Result<ProcessOutcome> run_process(const ProcessRequest& request) {
  auto program = find_program(request.program);
  if (!program) return err(program.error());

  FileActions fa;
  if (request.stdin_mode == Input::null_device)
    posix_spawn_file_actions_addopen(&fa.a, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  Pipe out_pipe, err_pipe;
  if (auto s = route_output(fa, request.stdout_mode, STDOUT_FILENO, out_pipe); !s) return err(s.error());
  if (auto s = route_output(fa, request.stderr_mode, STDERR_FILENO, err_pipe); !s) return err(s.error());

  std::vector<char*> argv;
  // The child sees the name as requested in argv[0], while the resolved path is what gets
  // executed.
  argv.push_back(const_cast<char*>(request.program.c_str()));
  for (const auto& a : request.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ProcessOutcome outcome;
  int rc = ::posix_spawn(&outcome.pid, program->c_str(), &fa.a, nullptr, argv.data(), environ);
  // The parent's write ends must go before reading starts: a pipe reports its end only when no
  // writer is left, so collect would otherwise wait on itself.
  out_pipe.write.reset();
  err_pipe.write.reset();
  // posix_spawn returns the error number instead of reporting it through errno.
  if (rc != 0) return err(os_error_text(rc));

  if (!request.wait) {
    // Keep no zombie behind: reap it whenever it ends. The start itself has succeeded, so
    // a reaper that cannot be made leaves a zombie, not a failure.
    try {
      std::thread([pid = outcome.pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error&) {
    }
    return outcome;
  }

  std::optional<Clock::time_point> deadline;
  if (request.time_limit) deadline = Clock::now() + *request.time_limit;
  bool reaped = false;
  int status = 0, wait_error = 0;
  if (!collect(outcome.pid, out_pipe.read, outcome.out, err_pipe.read, outcome.err, deadline, reaped, status,
               wait_error)) {
    // Not reaped yet, so the pid is still this child's and no one else's.
    if (!reaped) ::kill(outcome.pid, SIGKILL);
    outcome.timed_out = true;
  }
  // Skipped when collect has already taken the status. After a kill this wait fetches it and
  // leaves no zombie.
  while (!reaped && ::waitpid(outcome.pid, &status, 0) < 0) {
    if (errno != EINTR) return err(os_error_text(errno));
  }
  if (wait_error != 0) return err(os_error_text(wait_error));
  // A child that exits by itself just before the kill still counts as timed out, so its code is
  // withheld.
  if (WIFEXITED(status) && !outcome.timed_out) outcome.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.term_signal = WTERMSIG(status);
  return outcome;
}

Result<std::string> current_exe_path() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return err(os_error_text(errno));
  // readlink writes no terminator; its return value is the only sign of where the path ends.
  buf.resize(static_cast<size_t>(n));
  return buf;
}

}  // namespace tivar::platform
