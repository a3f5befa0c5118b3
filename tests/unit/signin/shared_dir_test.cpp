/*
 * Covers the directory that holds the sign-out stamp: how its name and place follow from the
 * environment, how it is created, and how the stamp in it is read and advanced. Reading never
 * reports an error in these tests: a missing, malformed or refused stamp comes back as 0. Creating
 * does report errors, as text. Both refuse a directory that others may write to or that another
 * user owns, which the last test shows on one directory by changing its mode and then its owner.
 */
#include "tivar/signin/shared_dir.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/unit/signin/env_guard.hpp"
#include "tivar/signin/sign_out.hpp"

namespace tivar::signin {
namespace {

namespace fs = std::filesystem;
using std::nullopt;

TEST(SharedDirTest, NameHashesHomeAsUtf8) {
  struct Row {
    std::optional<std::string> home;
    std::string name;
  };
  // An unset, empty or non-Unicode home gives the same name, since nothing is hashed in any of the
  // three cases. The name for "abc" shows that a leading zero is kept, so the suffix stays eight
  // digits long.
  const Row rows[] = {
      {nullopt, "tivar-signin-84222325"},
      {"", "tivar-signin-84222325"},
      {"abc", "tivar-signin-0541574b"},
      {"\xFF\xFE", "tivar-signin-84222325"},  // not Unicode: nothing hashed
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.home.value_or("<unset>"));
    EXPECT_EQ(shared_dir_name(row.home), row.name);
  }
}

TEST(SharedDirTest, EnvironmentChoosesTheDirectory) {
  struct Row {
    std::optional<std::string> signin_dir, runtime_dir, tmpdir, home;
    std::string expected;
  };
  // TIVAR_SIGNIN_DIR wins and is used as it stands, trailing blank included and with no name
  // appended. Otherwise the hashed name goes under XDG_RUNTIME_DIR, then TMPDIR, then /tmp. An
  // empty value for either of the first two counts as unset.
  const Row rows[] = {
      {nullopt, nullopt, "/t", nullopt, "/t/tivar-signin-84222325"},
      {"", nullopt, "/t", "abc", "/t/tivar-signin-0541574b"},
      {"/given/dir ", "/run/u", "/t", "abc", "/given/dir "},
      {nullopt, "/run/u", "/t", "abc", "/run/u/tivar-signin-0541574b"},
      {nullopt, "", "/t", nullopt, "/t/tivar-signin-84222325"},
      {nullopt, nullopt, nullopt, nullopt, "/tmp/tivar-signin-84222325"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    // Made anew for each row, so the old values are back before the next one. All four variables
    // are set or unset, which keeps the caller's own environment out of the result.
    testing::EnvGuard env;
    env.set("TIVAR_SIGNIN_DIR", row.signin_dir);
    env.set("XDG_RUNTIME_DIR", row.runtime_dir);
    env.set("TMPDIR", row.tmpdir);
    env.set("HOME", row.home);
    EXPECT_EQ(shared_dir(), row.expected);
  }
}

// Gives each test a fresh directory named after the process id. Tests in one process share that
// path, so the removal in TearDown is what lets the next one start without a stamp file.
class StampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tivar-stamp-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Opening truncates the file, so each call replaces the last text, and the temporary stream
  // closes at the end of the statement, before anything reads it.
  void write(const std::string& bytes) { std::ofstream(dir_ / kStampFileName, std::ios::binary) << bytes; }

  fs::path dir_;
};

TEST_F(StampTest, ReadsOnlyAStrictSignedInteger) {
  struct Row {
    std::string text;
    std::int64_t value;
  };
  // White space is trimmed at both ends, then one optional sign and decimal digits must make up
  // the rest. Both int64 limits are read exactly, and one above the maximum gives 0 rather than
  // being clamped. A byte that isn't UTF-8 spoils the whole text, as in the last two rows.
  const Row rows[] = {
      {"1712345678901\n", 1712345678901},
      {" +42 ", 42},
      {"-5", -5},
      {"\t\r\n7\xE2\x80\xA8", 7},  // U+2028 is white space too
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"+-5", 0},
      {"--5", 0},
      {"12a", 0},
      {"1 2", 0},
      {"0x10", 0},
      {"9223372036854775808", 0},
      {"\xFF" "12", 0},
      {"12\xC3", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    write(row.text);
    EXPECT_EQ(read_signed_out_at(dir_.string()), row.value);
  }
}

TEST_F(StampTest, MissingOrOddFilesReadAsZero) {
  EXPECT_EQ(read_signed_out_at(dir_.string()), 0);
  EXPECT_EQ(read_signed_out_at((dir_ / "absent").string()), 0);
  fs::create_directory(dir_ / kStampFileName);
  EXPECT_EQ(read_signed_out_at(dir_.string()), 0);
  // The name must be free again, since mkfifo fails on an existing path.
  fs::remove(dir_ / kStampFileName);
  // A FIFO would block a plain read forever.
  ASSERT_EQ(::mkfifo((dir_ / kStampFileName).c_str(), 0600), 0);
  EXPECT_EQ(read_signed_out_at(dir_.string()), 0);
}

TEST(NextStampTest, GrowsByAtLeastOne) {
  struct Row {
    std::int64_t now, old, next;
  };
  // The result is the larger of the clock and the old stamp plus one: 5000 gives 5001, while -7
  // gives -6, so the clock's 1000 wins. INT64_MAX has no successor and stays as it is.
  const Row rows[] = {
      {1000, 0, 1000},         // no stamp yet: the clock
      {1000, 1000, 1001},      // same millisecond
      {1000, 5000, 5001},      // stamp in the future
      {1000, -7, 1000},
      {1000, INT64_MAX, INT64_MAX},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.old));
    EXPECT_EQ(next_stamp(row.now, row.old), row.next);
  }
}

TEST(CreateDirAllTest, MakesParentsAndRefusesAFile) {
  auto base = fs::temp_directory_path() / ("tivar-mkdir-" + std::to_string(::getpid()));
  ASSERT_TRUE(create_dir_all((base / "a/b/c").string()));
  EXPECT_TRUE(fs::is_directory(base / "a/b/c"));
  EXPECT_TRUE(create_dir_all((base / "a/b/c").string()));  // existing is fine
  std::ofstream(base / "file") << "x";
  auto on_file = create_dir_all((base / "file").string());
  ASSERT_FALSE(on_file);
  // The text carries the system's message and its number, here ENOTDIR, which is 20 on Linux.
  EXPECT_EQ(on_file.error(), "Not a directory (os error 20)");
  EXPECT_FALSE(create_dir_all((base / "file/below").string()));
  fs::remove_all(base);
}

TEST(CreateDirAllTest, RefusesADirectoryOthersMayWriteToOrThatIsNotOurs) {
  auto base = fs::temp_directory_path() / ("tivar-private-" + std::to_string(::getpid()));
  // A directory left by an earlier run with the same process id could have another mode or owner
  // and fail the first step.
  fs::remove_all(base);
  ASSERT_TRUE(create_dir_all(base.string()));
  std::ofstream(base / kStampFileName) << "1234\n";
  // Proves that the stamp is readable at first, so the zeros further down come from the changed
  // mode or owner.
  EXPECT_EQ(read_signed_out_at(base.string()), 1234);

  ASSERT_EQ(::chmod(base.c_str(), 0777), 0);  // as another user's guessable directory would be
  ::testing::internal::CaptureStderr();
  auto open_to_all = create_dir_all(base.string());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tivar-signin] shared directory " + base.string() + " refused: other users may write to it\n");
  ASSERT_FALSE(open_to_all);
  EXPECT_EQ(open_to_all.error(), "Permission denied (os error 13)");
  // The file still holds 1234, but the reader refuses the directory as well.
  EXPECT_EQ(read_signed_out_at(base.string()), 0);

  // Back to a private mode, so that ownership is the one reason left to refuse.
  ASSERT_EQ(::chmod(base.c_str(), 0700), 0);
  // Giving a directory away needs root, so this part is skipped for other users. Root could still
  // open the directory, which means the refusal comes from an ownership check and not from the
  // system.
  if (::geteuid() == 0 && ::chown(base.c_str(), 65534, 65534) == 0) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(create_dir_all(base.string()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[tivar-signin] shared directory " + base.string() + " refused: it belongs to another user\n");
    EXPECT_EQ(read_signed_out_at(base.string()), 0);
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace tivar::signin
