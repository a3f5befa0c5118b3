/*
 * Tests how command lines are quoted and how run_process finds, starts, captures and ends
 * programs, using real children. Most tests build a request with captured, run tivar_win_child
 * with a mode as its first argument, and compare the streams and exit code that come back. The
 * child program has to lie beside the test program. One test changes PATH for the whole process
 * and puts it back itself.
 */
#include "platform/process.hpp"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/command_line.hpp"
#include "platform/env.hpp"
#include "tests/windows/support.hpp"

namespace tivar::platform {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using wintest::beside_me;
using wintest::TempDir;
namespace fs = std::filesystem;

// A NUL ends each item rather than separating items, so empty arguments survive: no bytes give an
// empty list, while a single NUL gives one empty string. Bytes after the last NUL are dropped.
std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') {
      out.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

ProcessRequest captured(std::string program, std::vector<std::string> args) {
  ProcessRequest r{.program = std::move(program), .args = std::move(args)};
  // With the null device as input, a child that reads gets end of file at once instead of waiting
  // on the console.
  r.stdin_mode = Input::null_device;
  r.stdout_mode = Output::capture;
  r.stderr_mode = Output::capture;
  return r;
}

TEST(WindowsCommandLine, QuotesAndEscapesAsTheRuntimeParserExpects) {
  struct Row {
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Row> rows = {
      {{"plain"}, "p plain"},
      {{""}, "p \"\""},
      {{"two words"}, "p \"two words\""},
      {{"tab\there"}, "p \"tab\there\""},
      {{"say \"hi\""}, "p \"say \\\"hi\\\"\""},
      {{"a\"b"}, "p a\\\"b"},
      {{"C:\\dir\\"}, "p C:\\dir\\"},
      {{"C:\\my dir\\"}, "p \"C:\\my dir\\\\\""},
      {{"back\\\\\"quote"}, "p back\\\\\\\\\\\"quote"},
      {{"/C", "start", "", "C:\\a b\\x.exe", "/S"}, "p /C start \"\" \"C:\\a b\\x.exe\" /S"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(windows_command_line("p", r.args), r.line);
  }
  EXPECT_EQ(windows_command_line("C:\\Program Files\\x.exe", {}), "\"C:\\Program Files\\x.exe\"");
}

// The child reads GetCommandLineW back through CommandLineToArgvW.
TEST(RunProcess, TheChildGetsExactlyTheArgumentList) {
  // The fifth list is UTF-8; its last entry lies beyond the 16-bit range and needs a surrogate
  // pair on the way to the child and back.
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"plain", "two words", "", "tab\tinside"},
      {"say \"hi\"", "\"", "\\\"", "a\\\\\"b"},
      {"C:\\dir\\", "C:\\my dir\\", "trailing\\\\", "\\\\server\\share"},
      {"\xD9\xBE\xD9\x84\xDA\xA9", "\xE2\x86\x92 arrow", "\xF0\x9F\x98\x80"},
      {"/C", "start", "", "C:\\a b\\x.exe", "/S", "/UPDATE", "/R"},
  };
  for (const auto& list : lists) {
    SCOPED_TRACE(::testing::PrintToString(list));
    // This picks the child's mode; it echoes only what follows, so the empty list must come back
    // as no bytes at all.
    std::vector<std::string> args = {"args"};
    args.insert(args.end(), list.begin(), list.end());
    auto r = run_process(captured("tivar_win_child", args));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->exit_code, 0);
    EXPECT_THAT(split_nul(r->out), ElementsAreArray(list));
  }
}

TEST(RunProcess, FindsProgramsWithAndWithoutExeAndByPathsWithBlanks) {
  TempDir dir("process");
  auto spaced = dir.path / wintest::path_of("with blank");
  fs::create_directories(spaced);
  // The copy has another name, so it can be found only through its full path.
  fs::copy_file(beside_me("tivar_win_child.exe"), spaced / "kid.exe");
  const std::vector<std::string> programs = {"tivar_win_child", "tivar_win_child.exe", "TIVAR_WIN_CHILD.EXE",
                                             wintest::text_of(spaced / "kid.exe")};
  for (const auto& program : programs) {
    SCOPED_TRACE(program);
    auto r = run_process(captured(program, {"args", "x y"}));
    ASSERT_TRUE(r) << r.error();
    EXPECT_THAT(split_nul(r->out), ElementsAreArray({"x y"}));
  }
}

TEST(RunProcess, SearchesTheSystemDirectoryAndPath) {
  // cmd lives in the system directory; our child is found through PATH from elsewhere too.
  auto found = find_program("cmd");
  ASSERT_TRUE(found) << found.error();
  // Compared without case, because the spelling of the name found is up to the system.
  EXPECT_THAT(wintest::text_of(wintest::path_of(*found).filename()), ::testing::StrCaseEq("cmd.exe"));

  TempDir dir("path");
  fs::copy_file(beside_me("tivar_win_child.exe"), dir.path / "on-path-kid.exe");
  auto old_path = env_raw("PATH").value_or("");
  ASSERT_TRUE(env_set("PATH", dir.text() + ";" + old_path));
  auto on_path = find_program("on-path-kid");
  // Restored before on_path is checked: a failed ASSERT leaves the test at once and would leave
  // the changed PATH to later tests.
  ASSERT_TRUE(env_set("PATH", old_path));
  ASSERT_TRUE(on_path) << on_path.error();
  EXPECT_EQ(*on_path, wintest::text_of(dir.path / "on-path-kid.exe"));
}

TEST(RunProcess, FailuresHaveTheSystemsTexts) {
  auto missing = run_process(captured("tivar-no-such-program", {}));
  ASSERT_FALSE(missing);
  // A bare name that the search does not find has a fixed text; a full path that fails gets the
  // system's message and its error number.
  EXPECT_EQ(missing.error(), "program not found");

  TempDir dir("fail");
  auto by_path = run_process(captured(wintest::text_of(dir.path / "absent.exe"), {}));
  ASSERT_FALSE(by_path);
  EXPECT_THAT(by_path.error(), ::testing::EndsWith(" (os error 2)"));
  // A missing system message would leave only " (os error 2)", which begins with a blank.
  EXPECT_THAT(by_path.error(), ::testing::Not(::testing::StartsWith(" ")));
}

TEST(RunProcess, CapturesBothStreamsAndTheExitCode) {
  auto r = run_process(captured("tivar_win_child", {"exit", "7"}));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->exit_code, 7);
  EXPECT_EQ(r->out, "out");
  EXPECT_EQ(r->err, "err");
  EXPECT_FALSE(r->timed_out);
  EXPECT_NE(r->pid, 0);
}

TEST(RunProcess, NullDeviceOutputAndAChildThatIsNotWaitedFor) {
  auto quiet = captured("tivar_win_child", {"exit", "3"});
  quiet.stdout_mode = Output::null_device;
  quiet.stderr_mode = Output::null_device;
  auto r = run_process(quiet);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->out, "");

  // Without waiting there is no exit code to report, but the process id is still known.
  quiet.wait = false;
  auto left = run_process(quiet);
  ASSERT_TRUE(left) << left.error();
  EXPECT_FALSE(left->exit_code);
  EXPECT_NE(left->pid, 0);
}

TEST(RunProcess, ATimeLimitEndsTheChild) {
  // This mode never ends by itself, so only the time limit can bring run_process back.
  auto req = captured("tivar_win_child", {"sleep"});
  req.time_limit = std::chrono::milliseconds(300);
  auto r = run_process(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->timed_out);
  EXPECT_FALSE(r->exit_code);
  // A null handle is fine, as it means the process is already gone.
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(r->pid));
  if (h) {  // the id may still name the ended process until its last handle closes
    // A wait of zero passes only if the child had already ended by the time run_process returned.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    CloseHandle(h);
  }

  // The other side of the limit: a child that finishes in time keeps its exit code and is not
  // marked as timed out.
  auto quick = captured("tivar_win_child", {"exit", "0"});
  quick.time_limit = std::chrono::seconds(60);
  auto q = run_process(quick);
  ASSERT_TRUE(q) << q.error();
  EXPECT_FALSE(q->timed_out);
  EXPECT_EQ(q->exit_code, 0);
}

TEST(CurrentExe, IsThisTestProgram) {
  auto path = current_exe_path();
  ASSERT_TRUE(path) << path.error();
  // Tied to the test program's file name, so renaming the program means changing this too.
  EXPECT_THAT(*path, ::testing::EndsWith("platform_win_test.exe"));
}

}  // namespace
}  // namespace tivar::platform
