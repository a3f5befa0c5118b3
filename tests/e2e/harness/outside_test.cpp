// The sandbox seen from outside: it hands back the command's exit code, ends what the
// command left running, removes its temp dir and changes nothing on the machine.
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tivar/config.hpp"

namespace {

using tivar::platform::Output;

// Runs the sandbox script as a child process and judges it by its exit code, its captured output
// and what remains on the machine afterwards. The tests go through sandbox(), which sets the host
// variables in this process for the child to inherit and returns once the script has ended. The
// termination test spawns the script itself, because it needs the pid while the child is still
// running. Where clean-up is checked, the inner command prints its temp dir and a background pid,
// and the test looks both up after the sandbox is gone.
const std::string kSandbox = std::string(TIVAR_SOURCE_DIR) + "/tests/e2e/sandbox";

// A file that cannot be opened gives an empty string, which is how running() sees that a process
// has no /proc entry any more.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hosts of this build, as the CTest wrapper passes them.
void use_build_hosts() {
  (void)tivar::platform::env_set("TIVAR_APP_HOST", tivar::config::kAppHost);
  (void)tivar::platform::env_set("TIVAR_SECOND_HOST", tivar::config::kSecondHost);
  (void)tivar::platform::env_set("TIVAR_PLATFORM_DOMAIN", tivar::config::kPlatformDomain);
}

// A sandbox that could not be run is recorded as a failure here, and the caller gets a default
// outcome it can still read. ASSERT_* is no option, as it needs a function that returns void.
tivar::platform::ProcessOutcome sandbox(const std::vector<std::string>& args) {
  use_build_hosts();
  auto outcome = tivar::platform::run_process(
      {.program = kSandbox, .args = args, .stdout_mode = Output::capture,
       .stderr_mode = Output::capture});
  EXPECT_TRUE(outcome.ok()) << outcome.error();
  return outcome.ok() ? *outcome : tivar::platform::ProcessOutcome{};
}

// Alive and not a zombie (an orphan waits as a zombie until init reaps it).
bool running(pid_t pid) {
  std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold blanks or ")", so the search runs
  // from the end. In "42 (a) b) S 1" the last ")" is followed by a blank and then the state, two
  // characters on.
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(SandboxFromOutside, ChangesNothingOutsideAndEndsWhatWasLeftRunning) {
  const std::string hosts = slurp("/etc/hosts");
  const std::string bundle = slurp("/etc/ssl/certs/ca-certificates.crt");
  const std::string resolv = slurp("/etc/resolv.conf");
  // Prints four lines: the temp dir, the pid of the sleep, and two grep counts. The sleep's output
  // goes to /dev/null so that it does not hold the captured pipes open after the shell has ended.
  // The last grep sets the exit code, so 0 also means that it found a certificate.
  auto outcome = sandbox(
      {"--", "sh", "-c",
       "echo \"$TIVAR_SANDBOX_TMP\"; sleep 300 >/dev/null 2>&1 & echo $!; "
       "grep -c \"^127.0.0.1 .*$TIVAR_APP_HOST\" /etc/hosts; "
       "grep -c 'BEGIN CERTIFICATE' /etc/ssl/certs/ca-certificates.crt"});
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  auto out = lines(outcome.out);
  ASSERT_EQ(out.size(), 4u) << outcome.out;
  const std::string tmp = out[0];
  const pid_t left = std::stoi(out[1]);
  EXPECT_EQ(out[2], "1");  // inside, the app host is on loopback

  EXPECT_FALSE(std::filesystem::exists(tmp)) << tmp;
  EXPECT_FALSE(running(left)) << "the sandbox left pid " << left << " running";
  EXPECT_EQ(slurp("/etc/hosts"), hosts);
  EXPECT_EQ(slurp("/etc/ssl/certs/ca-certificates.crt"), bundle);
  EXPECT_EQ(slurp("/etc/resolv.conf"), resolv);

  // One more certificate inside than outside: the run's own CA.
  std::size_t outside = 0;
  // Stepping one past each match makes the next find move on. With two certificates outside, the
  // count printed inside must be "3".
  for (std::size_t at = 0; (at = bundle.find("BEGIN CERTIFICATE", at)) != std::string::npos;
       ++at) {
    ++outside;
  }
  EXPECT_EQ(out[3], std::to_string(outside + 1));
}

TEST(SandboxFromOutside, ExitsWithTheCommandsCode) {
  struct Row {
    std::vector<std::string> args;
    int code;
  };
  // A command ended by a signal gives 128 plus the signal number, so TERM (15) gives 143. A
  // program that does not exist gives 127, and 125 stands for a failure of the sandbox itself,
  // here an unknown option.
  const std::vector<Row> rows = {
      {{"--no-display", "--", "true"}, 0},
      {{"--no-server", "--", "sh", "-c", "exit 3"}, 3},
      {{"--", "sh", "-c", "kill -TERM $$"}, 143},
      {{"--", "/nonexistent/program"}, 127},
      {{"--bogus", "--", "true"}, 125},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[row.args.size() - 1]);
    auto outcome = sandbox(row.args);
    EXPECT_EQ(outcome.exit_code, row.code) << outcome.err;
  }
}

TEST(SandboxFromOutside, TakesRepliesAndKeepsALogGivenOnTheCommandLine) {
  // The pid in the name keeps test processes that run at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("harness-args-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "replies.json") << R"({"POST /api/sso/ticket": {"status": 418}})";
  // curl drops the body and prints the status alone, so "418" shows that the reply file was used.
  // Without its fail option curl exits with 0 on such a status.
  auto outcome = sandbox({"--no-display", "--replies", (dir / "replies.json").string(), "--log",
                          (dir / "log.jsonl").string(), "--", "curl", "-s", "-o", "/dev/null",
                          "-w", "%{http_code}", "-d", "{}",
                          std::string(tivar::config::kAppOrigin) + "/api/sso/ticket"});
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "418");
  // The log outlives the sandbox.
  EXPECT_NE(slurp((dir / "log.jsonl").string()).find(R"("path":"/api/sso/ticket")"),
            std::string::npos);
  std::filesystem::remove_all(dir);
}

// A service that cannot start fails the sandbox; COMMAND never runs.
TEST(SandboxFromOutside, FailsWhenAServiceCannotStart) {
  const auto bin = std::filesystem::temp_directory_path() /
                   ("harness-fakebin-" + std::to_string(getpid()));
  const std::string path = tivar::platform::env_raw("PATH").value_or("");
  for (const std::string service : {"Xvfb", "dbus-daemon", "python3"}) {
    SCOPED_TRACE(service);
    // Starting from an empty folder leaves one fake program per round, so a failure belongs to the
    // service named in the trace.
    std::filesystem::remove_all(bin);
    std::filesystem::create_directories(bin);
    // The fake comes first in PATH and hides the real program. The temporary stream closes at the
    // end of this statement, so the script is complete before it is run.
    std::ofstream(bin / service) << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(bin / service, std::filesystem::perms::owner_all);
    (void)tivar::platform::env_set("PATH", bin.string() + ":" + path);
    auto outcome = sandbox({"--", "sh", "-c", "echo ran"});
    (void)tivar::platform::env_set("PATH", path);
    EXPECT_EQ(outcome.exit_code, 125) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("before it was ready"), std::string::npos) << outcome.err;
  }
  std::filesystem::remove_all(bin);
}

// As when CTest gives up on a test: a TERM to the sandbox ends the command and the
// services at once, and the clean-up still runs.
TEST(SandboxFromOutside, EndsEverythingWhenTerminated) {
  use_build_hosts();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {kSandbox, "--", "sh", "-c",
                                   "echo \"$TIVAR_SANDBOX_TMP\"; sleep 300 & echo $!; wait"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until the spawn; the null
  // pointer added afterwards ends the list.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, kSandbox.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, the pipe never reaches its end, and fgets would block
  // instead of returning null if the sandbox died without printing.
  close(out[1]);

  FILE* from = fdopen(out[0], "r");
  char tmp[4096] = {}, left[32] = {};
  // These reads also set the timing: once the pid line is here, the command is under way and the
  // TERM hits a running sandbox.
  ASSERT_NE(fgets(tmp, sizeof tmp, from), nullptr);
  ASSERT_NE(fgets(left, sizeof left, from), nullptr);
  std::string tmp_dir(tmp, strcspn(tmp, "\n"));

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  fclose(from);
  // True only when the script exits by itself; dying from the signal would make this false. It has
  // to catch the TERM, clean up and then return 143, which is 128 + 15.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  EXPECT_FALSE(std::filesystem::exists(tmp_dir)) << tmp_dir;
  EXPECT_FALSE(running(std::stoi(left)));
}

}  // namespace
