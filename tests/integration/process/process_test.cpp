/*
 * Runs real shell scripts through run_process and checks what comes back: captured bytes, exit
 * code, signal, time-out flag, or the error text when nothing could be started. The fixture gives
 * each test a private directory, script() writes a program into it, and the test passes the
 * returned path on. A failed start is the error side of the result, while a child that exits with
 * a nonzero code or is killed still gives a value. The last two tests check current_exe_path() and
 * temp_dir() without the fixture.
 */
#include "platform/process.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/env.hpp"
#include "platform/temp_dir.hpp"

namespace tivar::platform {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tivar-process-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns a full path, so PATH plays no part in finding the script. The unnamed stream is closed
  // before the function returns, which matters because Linux refuses to execute a file that is
  // still open for writing.
  std::string script(const std::string& name, const std::string& body, bool executable = true) {
    auto path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path.string();
  }

  fs::path dir_;
};

TEST_F(ProcessTest, MissingProgramIsNotFound) {
  auto r = run_process({.program = "tivar-no-such-program-xyz"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "program not found");
}

TEST_F(ProcessTest, DirectoryAndFileWithoutRunBitFailWithOsErrorText) {
  // The path contains slashes, so it is tried as it stands and the system's refusal is reported,
  // not "program not found". Error 13 is EACCES, which Linux gives for a directory even though its
  // run bits are set.
  auto dir_run = run_process({.program = dir_.string()});
  ASSERT_FALSE(dir_run);
  EXPECT_EQ(dir_run.error(), "Permission denied (os error 13)");

  auto plain = script("plain", "exit 0", /*executable=*/false);
  auto plain_run = run_process({.program = plain});
  ASSERT_FALSE(plain_run);
  EXPECT_EQ(plain_run.error(), "Permission denied (os error 13)");
}

TEST_F(ProcessTest, PathSearchSkipsDirectoriesAndFilesWithoutRunBit) {
  fs::create_directories(dir_ / "a" / "tool");           // a directory named like the program
  fs::create_directories(dir_ / "b");
  std::ofstream(dir_ / "b" / "tool") << "#!/bin/sh\nexit 0\n";  // no run bit
  fs::create_directories(dir_ / "c");
  std::ofstream(dir_ / "c" / "tool") << "#!/bin/sh\necho found-c\n";
  ::chmod((dir_ / "c" / "tool").c_str(), 0755);

  auto old_path = env_raw("PATH").value_or("");
  // The usual directories are left out, so no installed program called tool can answer. The script
  // still works: /bin/sh is an absolute path and echo is built into the shell.
  ASSERT_TRUE(env_set("PATH", (dir_ / "a").string() + ":" + (dir_ / "b").string() + ":" + (dir_ / "c").string()));
  auto r = run_process({.program = "tool", .stdout_mode = Output::capture});
  // Restored before the check of r, which may end the test and would leave later tests with the
  // wrong PATH.
  ASSERT_TRUE(env_set("PATH", old_path));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "found-c\n");
}

TEST_F(ProcessTest, CapturesBothStreamsAsRawBytesAndTheExitCode) {
  // The octal escapes are the bytes FF FE, which are not valid UTF-8, so any text conversion on
  // the way would change them.
  auto s = script("noisy", R"(printf 'ok\377\376\n'; printf 'bad' >&2; exit 7)");
  auto r = run_process({.program = s, .args = {}, .stdin_mode = Input::null_device,
                        .stdout_mode = Output::capture, .stderr_mode = Output::capture});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "ok\xff\xfe\n");
  EXPECT_EQ(r->err, "bad");
  EXPECT_EQ(r->exit_code, 7);
}

TEST_F(ProcessTest, PassesArgumentsUnchangedAndNullStdinReadsNothing) {
  // The brackets show where each argument begins and ends, the empty one included. The final cat
  // copies standard input: the null device ends it at once, so nothing may follow the last
  // bracket.
  auto s = script("args", R"(for a in "$@"; do printf '[%s]' "$a"; done; cat)");
  auto r = run_process({.program = s, .args = {"", "a b", "\"q\"", "\\"},
                        .stdin_mode = Input::null_device, .stdout_mode = Output::capture});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out, "[][a b][\"q\"][\\]");
}

TEST_F(ProcessTest, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // 300000 bytes are more than a Linux pipe holds by default (65536). The script fills stdout
  // first and then stderr, so a parent that read stdout to its end before touching stderr would
  // wait for a child that is itself blocked on stderr.
  auto s = script("big", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2");
  auto r = run_process({.program = s, .stdout_mode = Output::capture, .stderr_mode = Output::capture});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->out.size(), 300000u);
  EXPECT_EQ(r->err.size(), 300000u);
}

TEST_F(ProcessTest, UnwaitedStartReturnsAtOnce) {
  auto marker = (dir_ / "marker").string();
  auto s = script("slow", "sleep 0.3; touch '" + marker + "'");
  auto r = run_process({.program = s, .wait = false});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->exit_code.has_value());
  // The script sleeps 0.3 seconds before it makes the marker, so a call that waited for the child
  // would find it here.
  EXPECT_FALSE(fs::exists(marker));
  // Polls for up to 100 times 20 ms, two seconds, and so also lets the child finish before
  // TearDown removes the directory.
  for (int i = 0; i < 100 && !fs::exists(marker); ++i) ::usleep(20000);
  EXPECT_TRUE(fs::exists(marker));
}

TEST_F(ProcessTest, TimeLimitKillsAndReapsAChildThatRunsOn) {
  // exec puts sleep in the shell's place, so the kill hits the process that holds the output pipe
  // and no grandchild is left behind.
  auto s = script("stuck", "printf started; exec sleep 1000");
  // With capture there is a pipe to read while the time runs; without it there is just the child
  // to wait for. The limit must hold in both cases.
  for (Output mode : {Output::capture, Output::null_device}) {
    SCOPED_TRACE(mode == Output::capture ? "captured" : "not captured");
    auto r = run_process({.program = s, .stdout_mode = mode, .time_limit = std::chrono::seconds(2)});
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->timed_out);
    EXPECT_FALSE(r->exit_code.has_value());
    EXPECT_EQ(r->term_signal, SIGKILL);
    if (mode == Output::capture) {
      EXPECT_EQ(r->out, "started");
    }
    // -1 means that the process is no longer a child of this one. A child still running would give
    // 0, and one that ended but was not reaped would give its pid.
    EXPECT_EQ(::waitpid(r->pid, nullptr, WNOHANG), -1) << "already reaped";
  }
}

TEST_F(ProcessTest, AChildThatEndsWithinItsTimeLimitGivesItsExitCode) {
  auto s = script("quick", "echo hi; exit 3");
  // Far longer than the script needs, so a slow machine does not trip the limit.
  auto r = run_process({.program = s, .stdout_mode = Output::capture, .time_limit = std::chrono::seconds(120)});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->out, "hi\n");
}

// The child is gone, but what it left behind still holds the output pipe open.
TEST_F(ProcessTest, TimeLimitAlsoBoundsOutputHeldOpenByAnotherProcess) {
  auto pid_file = (dir_ / "left.pid").string();
  auto s = script("leaver", "sleep 1000 & echo $! > '" + pid_file + "'; echo bye");
  auto r = run_process({.program = s, .stdout_mode = Output::capture, .time_limit = std::chrono::seconds(2)});
  std::ifstream in(pid_file);
  pid_t left = 0;
  in >> left;
  // Done before the checks, which may end the test and leave the sleep running. The test for a
  // positive pid matters: kill with pid 0 would signal the whole process group, this test
  // included.
  if (left > 0) ::kill(left, SIGKILL);
  ASSERT_TRUE(r) << r.error();
  // Set although the script itself ended in time, because the wait for the end of its output ran
  // into the limit. What was read until then is kept.
  EXPECT_TRUE(r->timed_out);
  EXPECT_EQ(r->out, "bye\n");
}

TEST(CurrentExePath, NamesThisTestBinary) {
  auto p = current_exe_path();
  ASSERT_TRUE(p) << p.error();
  // Tied to the name of the built test program; renaming that means changing this too.
  EXPECT_EQ(fs::path(*p).filename(), "process_test");
}

TEST(TempDir, UsesTmpdirElseSlashTmp) {
  auto old = env_raw("TMPDIR");
  ASSERT_TRUE(env_set("TMPDIR", "/var/tmp/x"));
  EXPECT_EQ(temp_dir(), "/var/tmp/x");
  // An empty value counts as unset, so it falls back to /tmp as well.
  ASSERT_TRUE(env_set("TMPDIR", ""));
  EXPECT_EQ(temp_dir(), "/tmp");
  ASSERT_TRUE(env_unset("TMPDIR"));
  EXPECT_EQ(temp_dir(), "/tmp");
  // If the variable was unset at the start, env_unset above has already restored that state.
  if (old) {
    ASSERT_TRUE(env_set("TMPDIR", *old));
  }
}

}  // namespace
}  // namespace tivar::platform
