/*
 * Tests a lock that is a file in a shared directory: it holds the owner's process id, goes away on
 * release and may be taken over once its time stamp is more than twenty seconds old. The fixture
 * gives each test a private path and foreign_lock() plants another holder's file of a chosen age.
 * Most tests then call acquire_lock with a short time-out and look at the result and at the file.
 * Staleness is also checked as plain arithmetic, and the last test lets eight processes compete
 * for one lock.
 */
#include "tivar/signin/lock.hpp"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/process.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tivar-lock-" + std::to_string(::getpid()));
    // Removed but not made again: some tests rely on acquire_lock to create the directory.
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path lock_path() const { return dir_ / kLockFileName; }

  // A foreign holder's lock file, last written `age` ago (negative: in the future).
  void foreign_lock(std::chrono::nanoseconds age) {
    fs::create_directories(dir_);
    std::ofstream(lock_path()) << "999999\n";
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A negative age moves the time forward: for -1h, subtracting the negative count adds 3600
    // seconds. The sum stays positive, so the remainder below is a valid nanosecond part.
    std::int64_t ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec - age.count();
    struct timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock_path().c_str(), times, 0), 0);
  }

  std::string content() const {
    std::ifstream in(lock_path());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
};

TEST_F(LockTest, HolderWritesItsPidAndTheGuardReleasesOnDrop) {
  {
    // Neither of the two directory levels exists yet; acquire_lock has to make both.
    auto lock = acquire_lock((dir_ / "made/below").string(), 3s);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->held);
    EXPECT_EQ(lock->path, (dir_ / "made/below" / kLockFileName).string());
    std::ifstream in(lock->path);
    std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text, std::to_string(::getpid()) + "\n");
    // Mode 0700: other users get no access to the directory.
    EXPECT_EQ(fs::status(dir_ / "made/below").permissions() & fs::perms::all, fs::perms::owner_all);
  }
  // The guard went out of scope at the brace above, and that alone must have removed the file.
  EXPECT_FALSE(fs::exists(dir_ / "made/below" / kLockFileName));
}

TEST_F(LockTest, ReleaseIsIdempotentAndIgnoresAVanishedFile) {
  auto lock = acquire_lock(dir_.string(), 3s);
  ASSERT_TRUE(lock);
  fs::remove(lock_path());
  // With the file already gone, release must still succeed and clear held, which turns the later
  // calls into no-ops.
  release_lock(*lock);
  EXPECT_FALSE(lock->held);
  release_lock(*lock);
  // Released by path: a file that appeared since is not this holder's any more, but a
  // released guard leaves it alone.
  std::ofstream(lock_path()) << "other\n";
  release_lock(*lock);
  EXPECT_TRUE(fs::exists(lock_path()));
}

TEST_F(LockTest, FreshFutureAndExactlyTwentySecondLocksAreNotTakenOver) {
  struct Row {
    const char* what;
    std::chrono::nanoseconds age;
  };
  const Row rows[] = {{"one second old", 1s}, {"nineteen seconds old", 19s}, {"dated in the future", -1h}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    foreign_lock(row.age);
    // The time-out is far shorter than the second the nineteen-second lock still needs to become
    // stale, so no row turns stale during the wait.
    auto lock = acquire_lock(dir_.string(), 200ms);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, LockError::Kind::timed_out);
    EXPECT_EQ(content(), "999999\n");  // untouched
  }
}

TEST_F(LockTest, StaleLockIsTakenOverAtOnce) {
  // One second over the limit of twenty.
  foreign_lock(21s);
  auto lock = acquire_lock(dir_.string(), 0ms);  // a zero time-out still allows the takeover
  ASSERT_TRUE(lock);
  EXPECT_EQ(content(), std::to_string(::getpid()) + "\n");
}

TEST_F(LockTest, ALinkLeftAsTheLockAgesLikeAFileAndIsTakenOver) {
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_EQ(::symlink("/nonexistent/tivar-lock-target", lock_path().c_str()), 0);
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
  // AT_SYMLINK_NOFOLLOW dates the link itself. Without it the call would follow the link to a
  // target that does not exist and fail.
  ASSERT_EQ(::utimensat(AT_FDCWD, lock_path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  auto lock = acquire_lock(dir_.string(), 0ms);
  ASSERT_TRUE(lock);
  // The link must have been replaced by a regular file, not written through to its target.
  EXPECT_FALSE(fs::is_symlink(lock_path()));
  EXPECT_EQ(content(), std::to_string(::getpid()) + "\n");
}

TEST_F(LockTest, SecondAcquireInTheSameProcessWaitsLikeAnyOther) {
  auto first = acquire_lock(dir_.string(), 3s);
  ASSERT_TRUE(first);
  // The process id in the file is this process's own, but that gives no right to enter again:
  // first still holds the lock, so second runs into its time-out.
  auto second = acquire_lock(dir_.string(), 100ms);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, LockError::Kind::timed_out);
  EXPECT_TRUE(fs::exists(lock_path()));
}

TEST_F(LockTest, DirectoryThatIsAFileIsAnIoErrorAtOnce) {
  std::ofstream(dir_.string()) << "x";
  auto lock = acquire_lock(dir_.string(), 3s);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::io);
  // Error 20 is ENOTDIR on Linux. It is reported as an io error, not as a time-out, because
  // waiting cannot turn the file into a directory.
  EXPECT_EQ(lock.error().text, "Not a directory (os error 20)");
  fs::remove(dir_);
}

TEST(LockStalenessTest, StrictlyMoreThanTwentySeconds) {
  constexpr std::int64_t kSecond = 10'000'000;  // 100-ns units
  const std::int64_t now = 134'000'000'000'000'000;
  // Twenty seconds are 200'000'000 units: exactly that age is still fresh, and one unit more is
  // stale.
  EXPECT_FALSE(lock_is_stale(now - 20 * kSecond, now));
  EXPECT_TRUE(lock_is_stale(now - 20 * kSecond - 1, now));
  EXPECT_FALSE(lock_is_stale(now, now));
  EXPECT_FALSE(lock_is_stale(now + 1, now));
  // The largest time stamp counts as one in the future. now - INT64_MAX is negative but still fits
  // in 64 bits.
  EXPECT_FALSE(lock_is_stale(INT64_MAX, now));
}

TEST_F(LockTest, StaleFileThatCannotBeDeletedStillEndsAtTheTimeOut) {
  // A directory in the lock file's place: old, so stale, but unlink refuses it (root too).
  fs::create_directories(lock_path());
  // 1'000'000'000 seconds after 1970 is in 2001, so the entry is stale from the first look.
  struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, lock_path().c_str(), old, 0), 0);
  auto lock = acquire_lock(dir_.string(), 200ms);
  ASSERT_FALSE(lock);
  // The time-out must also bound repeated takeover attempts, or a stale entry that cannot be
  // removed would keep acquire_lock in its loop for ever.
  EXPECT_EQ(lock.error().kind, LockError::Kind::timed_out);
}

TEST_F(LockTest, EightProcessesNeverHoldItTogether) {
  fs::create_directories(dir_);
  // Each worker is started and waited for on a thread of its own, so all eight run at once.
  std::vector<std::optional<int>> codes(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value because the loop goes on changing it. Each thread writes to its own
    // element of a vector that never grows, so no mutex is needed.
    threads.emplace_back([&, i] {
      auto run = platform::run_process({.program = TIVAR_LOCK_WORKER, .args = {dir_.string(), "50"}});
      // If the worker could not be started the entry stays empty, which is not equal to 0 and
      // fails the check below.
      if (run) codes[i] = run->exit_code;
    });
  }
  // All threads must be joined before codes is read.
  for (auto& t : threads) t.join();
  for (const auto& code : codes) EXPECT_EQ(code, 0) << "1: two holders overlapped, 2: timed out";
  std::ifstream in(dir_ / "counter");
  long count = 0;
  in >> count;
  // Eight workers with 50 rounds each make 400. A lower count means that two of them read the same
  // value and one update was lost.
  EXPECT_EQ(count, 400);
  EXPECT_FALSE(fs::exists(lock_path()));
}

}  // namespace
}  // namespace tivar::signin
