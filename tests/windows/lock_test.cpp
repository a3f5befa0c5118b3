/*
 * Tests the device lock, which is the file device.lock in a shared directory, and then what
 * surrounds it: how the environment picks that directory, the form of a log line and the sign-out
 * stamp. Tests that touch files work in a TempDir of their own. The contention and log tests start
 * tivar_win_child, because they need real separate processes or a separate error stream.
 * Environment variables belong to the whole process, so the tests that change them go through a
 * fixture that puts them back.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/command_line.hpp"
#include "platform/env.hpp"
#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "platform/wide_text.hpp"
#include "tests/windows/support.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/lock.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/sign_out.hpp"

namespace tivar::signin {
namespace {

namespace fs = std::filesystem;
using wintest::TempDir;

// Back-dates (or forward-dates) the file's last-write time by `age`.
void set_age(const fs::path& file, std::chrono::seconds age) {
  // OPEN_EXISTING makes a missing file a failure here instead of creating an empty one, and the
  // right to write attributes is all SetFileTime needs.
  HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  // A FILETIME is a 64-bit count of 100 ns steps kept in two 32-bit halves, so they are joined for
  // the arithmetic and split again below.
  auto t = static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  // One second is 10,000,000 steps: an age of 21 takes off 210,000,000, while -3600 adds
  // 36,000,000,000 and dates the file an hour ahead.
  t -= static_cast<std::int64_t>(age.count()) * 10'000'000;
  FILETIME when{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(t) >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &when));
  CloseHandle(h);
}

TEST(DeviceLock, AcquiredWithThePidWrittenAndRemovedOnRelease) {
  TempDir dir("lock");
  // Neither "a" nor "b" exists yet, so taking the lock has to create both levels.
  std::string shared = wintest::text_of(dir.path / "a" / "b");
  fs::path file = dir.path / "a" / "b" / "device.lock";
  {
    auto lock = acquire_lock(shared, std::chrono::seconds(3));
    ASSERT_TRUE(lock) << lock.error().text;
    EXPECT_EQ(wintest::read_file(file), std::to_string(GetCurrentProcessId()) + "\n");
    // Not reentrant: a second acquisition waits and times out.
    auto again = acquire_lock(shared, std::chrono::milliseconds(200));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, LockError::Kind::timed_out);
    // The lock object lives on after this, so both the second release and the end of the scope
    // meet a lock that is already gone.
    release_lock(*lock);
    EXPECT_FALSE(fs::exists(file));
    release_lock(*lock);  // twice: no error
  }
  // Declared after dir and therefore destroyed before it, so the lock is let go while its
  // directory still exists.
  auto dropped = acquire_lock(shared, std::chrono::seconds(3));
  ASSERT_TRUE(dropped);
}

TEST(DeviceLock, FreshAndFutureLocksTimeOutStaleOnesAreTakenOver) {
  struct Row {
    const char* name;
    std::chrono::seconds age;
    bool acquired;
  };
  // The 300 ms wait below ages the first row only to about 1.3 s, so it cannot turn stale during
  // the test. A date in the future must not count as old either.
  const Row rows[] = {{"written 1 s ago", std::chrono::seconds(1), false},
                      {"dated an hour ahead", std::chrono::seconds(-3600), false},
                      {"written 21 s ago", std::chrono::seconds(21), true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    TempDir dir("stale");
    wintest::write_file(dir.path / "device.lock", "4242\n");
    // Must follow the write, which sets the file's time to now.
    set_age(dir.path / "device.lock", r.age);
    auto lock = acquire_lock(dir.text(), std::chrono::milliseconds(300));
    EXPECT_EQ(lock.ok(), r.acquired);
    if (!r.acquired) {
      EXPECT_EQ(lock.error().kind, LockError::Kind::timed_out);
      EXPECT_EQ(wintest::read_file(dir.path / "device.lock"), "4242\n") << "left untouched";
    }
  }
}

TEST(DeviceLock, ADirectoryThatIsAFileIsAnIoErrorAtOnce) {
  TempDir dir("iofail");
  wintest::write_file(dir.path / "plain", "x");
  // Covers a shared directory that is itself a file and one whose parent is a file.
  for (const auto& shared : {dir.path / "plain", dir.path / "plain" / "below"}) {
    auto lock = acquire_lock(wintest::text_of(shared), std::chrono::seconds(30));
    ASSERT_FALSE(lock);
    // Waiting out the limit would give timed_out, so the io kind shows that the failure was not
    // taken for a busy lock.
    EXPECT_EQ(lock.error().kind, LockError::Kind::io);
    EXPECT_THAT(lock.error().text, ::testing::HasSubstr("(os error "));
  }
}

// Eight processes take turns 50 times each; every holder proves inside that it is alone.
TEST(DeviceLock, EightProcessesTimesFiftyRoundsAreExactlyFourHundredExclusiveEntries) {
  TempDir dir("contend");
  std::string shared = wintest::text_of(dir.path / "shared");
  std::string log = wintest::text_of(dir.path / "entries.log");
  // The process id keeps two runs of this test at the same time from sharing one event.
  std::string go = "tivar-lock-go-" + std::to_string(GetCurrentProcessId());
  // Manual reset, initially not signalled: a single SetEvent lets all eight children through, even
  // one that reaches its wait late. An auto-reset event would release just one.
  HANDLE start = CreateEventW(nullptr, TRUE, FALSE, platform::to_wide(go).c_str());
  ASSERT_NE(start, nullptr);
  std::vector<HANDLE> children;
  for (int i = 0; i < 8; ++i) {
    // Kept in a variable that is not const, because CreateProcessW may write into the command line
    // buffer.
    std::wstring line = platform::to_wide(
        platform::windows_command_line("tivar_win_child", {"lock", shared, "50", log, go}));
    std::wstring app = wintest::beside_me("tivar_win_child.exe").native();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    // The open handles also keep the process ids from being reused while children are still being
    // started, so eight children mean eight different ids in the log.
    children.push_back(pi.hProcess);
  }
  SetEvent(start);
  for (HANDLE h : children) {
    ASSERT_EQ(WaitForSingleObject(h, 10 * 60 * 1000), WAIT_OBJECT_0);
    // 99 is not a code the child's lock mode returns, so it would point to a failed query.
    DWORD code = 99;
    GetExitCodeProcess(h, &code);
    EXPECT_EQ(code, 0u) << "91: no lock; 92: someone else was inside; 93: marker vanished; 94: no start";
    CloseHandle(h);
  }
  // Closed only after the children have ended: the name disappears with the last handle, and a
  // child that could not open it would exit with 94.
  CloseHandle(start);
  std::istringstream lines(wintest::read_file(dir.path / "entries.log"));
  std::map<std::string, int> per_process;
  int total = 0;
  // Each log line is "pid round", so every pair read is one entry: 8 children times 50 rounds make
  // 400.
  for (std::string pid, round; lines >> pid >> round; ++total) per_process[pid]++;
  EXPECT_EQ(total, 400);
  EXPECT_EQ(per_process.size(), 8u);
  for (const auto& [pid, n] : per_process) EXPECT_EQ(n, 50) << pid;
  EXPECT_FALSE(fs::exists(dir.path / "shared" / "device.lock"));
}

// Starts each test with the three variables unset and restores them in TearDown, which runs even
// after a failed assertion.
class SharedDirEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TIVAR_SIGNIN_DIR", "XDG_RUNTIME_DIR", "HOME"}) {
      saved_.emplace_back(name, platform::env_raw(name));
      ASSERT_TRUE(platform::env_unset(name));
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) (void)platform::env_set(name, *value);
      else (void)platform::env_unset(name);
    }
  }
  // An empty optional records that the variable was unset, so it is removed again instead of being
  // set to an empty text.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Variables set in earlier steps stay set, so each later answer also shows which variable wins.
// HOME changes only the suffix, XDG_RUNTIME_DIR replaces the temporary directory, and
// TIVAR_SIGNIN_DIR is taken whole, without a suffix.
TEST_F(SharedDirEnv, TheDirectoryFollowsTheEnvironment) {
  std::string tmp = platform::temp_dir();
  EXPECT_EQ(shared_dir(), tmp + "tivar-signin-84222325") << "HOME unset, the usual case on Windows";
  ASSERT_TRUE(platform::env_set("HOME", "abc"));
  EXPECT_EQ(shared_dir(), tmp + "tivar-signin-0541574b");
  ASSERT_TRUE(platform::env_set("XDG_RUNTIME_DIR", "D:\\run"));
  EXPECT_EQ(shared_dir(), "D:\\run\\tivar-signin-0541574b");
  ASSERT_TRUE(platform::env_set("TIVAR_SIGNIN_DIR", ""));
  EXPECT_EQ(shared_dir(), "D:\\run\\tivar-signin-0541574b");
  ASSERT_TRUE(platform::env_set("TIVAR_SIGNIN_DIR", "E:\\given dir"));
  EXPECT_EQ(shared_dir(), "E:\\given dir");
}

TEST_F(SharedDirEnv, HomeWithAnUnpairedSurrogateIsNotUnicodeAndHashesNothing) {
  // Set through the Windows call, since valid UTF-8 has no way to write a lone surrogate. The
  // result must equal that for an unset HOME, so the leading "a" must not count either.
  ASSERT_TRUE(SetEnvironmentVariableW(L"HOME", L"a\xD800"));
  EXPECT_EQ(shared_dir(), platform::temp_dir() + "tivar-signin-84222325");
}

TEST(LogLine, IsOneLineEndingInALineFeedAlone) {
  auto r = platform::run_process({.program = "tivar_win_child", .args = {"log", "start: off"},
                                  .stdin_mode = platform::Input::null_device,
                                  .stdout_mode = platform::Output::capture,
                                  .stderr_mode = platform::Output::capture});
  ASSERT_TRUE(r) << r.error();
  // Comparing the whole stream would also catch a carriage return added before the line feed.
  EXPECT_EQ(r->err, "[tivar-signin] start: off\n");
}

TEST(SignOutStamp, WrittenAndReadBackWithoutARecord) {
  TempDir dir("stamp");
  EXPECT_EQ(read_signed_out_at(dir.text()), 0) << "no file";
  wintest::write_file(dir.path / "signed-out-at", " +42 \r\n");
  // Blanks and the line end around the number are ignored, and a plus sign is accepted.
  EXPECT_EQ(read_signed_out_at(dir.text()), 42);
  wintest::write_file(dir.path / "signed-out-at", "9999999999999\n");

  // Removes any record left in the vault, so that the sign-out below finds none and reports false.
  ASSERT_TRUE(vault_delete(vault_ids()));
  SigninContext context{dir.text(), vault_ids(), http_client(), kLockTimeout};
  auto out = sign_out_everywhere(context);
  ASSERT_TRUE(out);
  EXPECT_FALSE(*out) << "no record was stored, and no request was sent";
  // The new stamp is one above the stored 9999999999999, so signing out never moved it backwards
  // here.
  EXPECT_EQ(wintest::read_file(dir.path / "signed-out-at"), "10000000000000\n");
  EXPECT_EQ(read_signed_out_at(dir.text()), 10000000000000);
  EXPECT_FALSE(fs::exists(dir.path / "device.lock"));
}

}  // namespace
}  // namespace tivar::signin
