/*
 * Exercises the stored sign-in record and the sign-out built on it against the Secret Service of
 * the running session. The record functions are checked from outside: texts are planted and read
 * back through the plain credential store, and gdbus and secret-tool act as foreign clients at the
 * same address. All tests share that one address, so the fixture empties it before and after each,
 * and two runs on one keyring would disturb each other. The sign-out tests add a temporary
 * directory for the lock and stamp files.
 */
#include "tivar/signin/vault.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/credential_store/credential_store.hpp"
#include "platform/process.hpp"
#include "tivar/signin/lock.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/sign_out.hpp"

namespace tivar::signin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough to be accepted: the tests below take a token of 16 characters as valid and "short"
// as invalid.
const std::string kToken = "rt-0123456789abcdef";

// The address the vault functions use, reached without their record checks, so tests can plant any
// text and see the exact bytes stored.
platform::CredentialAddress raw_address() { return {vault_ids().service, vault_ids().account}; }

// Items with the two attributes, locked or not, as the service lists them; -1 when it cannot.
int shared_items() {
  auto search = platform::run_process(
      {.program = "gdbus",
       .args = {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
                "--method", "org.freedesktop.Secret.Service.SearchItems",
                "{'service': 'ir.tivar.desktop.signin', 'account': 'shared'}"},
       .stdout_mode = platform::Output::capture,
       .stderr_mode = platform::Output::capture});
  // No test expects -1, so a search that fails cannot pass for a count.
  if (!search || search->exit_code != 0) return -1;
  int count = 0;
  // Each object path in the reply opens with a quote and /org/, so two paths in either list give
  // 2, while an empty list is printed as "@ao []" and adds nothing.
  for (auto at = search->out.find("'/org/"); at != std::string::npos; at = search->out.find("'/org/", at + 1)) ++count;
  return count;
}

class VaultTest : public ::testing::Test {
 protected:
  // Deleting succeeds when nothing is there, so a failure here means the store itself cannot be
  // used.
  void SetUp() override { ASSERT_TRUE(vault_delete(vault_ids())); }
  void TearDown() override { (void)vault_delete(vault_ids()); }

  // Stores bytes as another app (or a crash) may have left them.
  void store_raw(const std::string& text) {
    ASSERT_TRUE(platform::credential_write(raw_address(), text, "test"));
  }
};

// Results have two levels: the outer one is false when the store failed, the inner one is empty
// when there is no valid record. The checks keep them apart throughout.
TEST_F(VaultTest, WriteReadReplaceDelete) {
  auto none = read_shared_record(vault_ids());
  ASSERT_TRUE(none) << "the keyring's collection is not usable";
  EXPECT_FALSE(none->has_value());

  auto first = new_shared_record("user-1", kToken);
  ASSERT_TRUE(first);
  ASSERT_TRUE(vault_write(vault_ids(), to_json(*first)));
  auto read = read_shared_record(vault_ids());
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->user_id, "user-1");
  EXPECT_EQ((*read)->refresh_token, kToken);
  EXPECT_EQ((*read)->updated_at, first->updated_at);

  auto second = new_shared_record("user-2", kToken + "x");
  ASSERT_TRUE(vault_write(vault_ids(), to_json(*second)));
  // The second write went to the same address, so user-2 must have taken the place of user-1.
  read = read_shared_record(vault_ids());
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->user_id, "user-2");
  auto stored = platform::credential_read(raw_address());
  ASSERT_TRUE(stored && stored->has_value());
  EXPECT_EQ(**stored, to_json(*second));  // the secret is the JSON text itself

  ASSERT_TRUE(vault_delete(vault_ids()));
  read = read_shared_record(vault_ids());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
  EXPECT_TRUE(vault_delete(vault_ids()));  // nothing there: still success
}

TEST_F(VaultTest, AnotherClientFindsTheItemByServiceAndAccount) {
  ASSERT_TRUE(vault_write(vault_ids(), to_json(*new_shared_record("u", kToken))));
  // gdbus is a process of its own and knows only the two attributes, so this finds the item the
  // way an unrelated program would.
  auto search = platform::run_process(
      {.program = "gdbus",
       .args = {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
                "--method", "org.freedesktop.Secret.Service.SearchItems",
                "{'service': 'ir.tivar.desktop.signin', 'account': 'shared'}"},
       .stdout_mode = platform::Output::capture,
       .stderr_mode = platform::Output::capture});
  ASSERT_TRUE(search) << search.error();
  ASSERT_EQ(search->exit_code, 0) << search->err;
  // (unlocked items, locked items): exactly one unlocked item in the login collection.
  EXPECT_NE(search->out.find("'/org/freedesktop/secrets/collection/login/"), std::string::npos) << search->out;
  // The end of a filled first list followed by an empty second one: nothing is reported as locked.
  EXPECT_NE(search->out.find("], @ao [])"), std::string::npos) << search->out;
}

TEST_F(VaultTest, AWriteReplacesEveryItemOfTheAddressWhateverElseItCarries) {
  auto store_as = [](const std::vector<std::string>& extra, const std::string& text) {
    // sh takes the first argument after the script as $0, here the secret, and the rest as "$@",
    // the attribute pairs. printf %s adds no newline, so the stored text is exactly the one given.
    std::vector<std::string> args{"-c", "printf %s \"$0\" | secret-tool store --label=other \"$@\"", text,
                                  "service", "ir.tivar.desktop.signin", "account", "shared"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto run = platform::run_process({.program = "sh", .args = args});
    ASSERT_TRUE(run && run->exit_code == 0);
  };
  store_as({}, "no schema");
  store_as({"xdg:schema", "org.example.other"}, "another schema");
  store_as({"device", "laptop"}, "one more attribute");
  // The extra attributes keep the three apart as separate items, although all match the same
  // service and account. With fewer than three, the next check would prove less.
  ASSERT_EQ(shared_items(), 3);

  auto record = to_json(*new_shared_record("u", kToken));
  ASSERT_TRUE(vault_write(vault_ids(), record));
  EXPECT_EQ(shared_items(), 1);
  EXPECT_EQ(**platform::credential_read(raw_address()), record);

  store_as({"xdg:schema", "org.example.other"}, "written after");
  // The foreign item joins the one written by the vault, and the delete below has to remove both.
  EXPECT_EQ(shared_items(), 2);
  ASSERT_TRUE(vault_delete(vault_ids()));
  EXPECT_EQ(shared_items(), 0);
}

TEST_F(VaultTest, StoredTextThatBreaksARuleIsNoRecord) {
  // A valid token with its quotes, so that a text carrying it breaks only the rule it is there
  // for.
  const std::string t = "\"" + std::string(16, 'a') + "\"";
  // In order: empty, not JSON, a short token, a repeated key, another version, a dot in the user
  // id, a null time, a list with one element too many, and text after the object.
  const std::string texts[] = {
      "",
      "not json",
      R"({"v":1,"user_id":"u","refresh_token":"short"})",
      R"({"v":1,"v":1,"user_id":"u","refresh_token":)" + t + "}",
      R"({"v":2,"user_id":"u","refresh_token":)" + t + "}",
      R"({"v":1,"user_id":"a.b","refresh_token":)" + t + "}",
      R"({"v":1,"user_id":"u","refresh_token":)" + t + R"(,"updated_at":null})",
      "[1,\"u\"," + t + ",5,6]",
      R"({"v":1,"user_id":"u","refresh_token":)" + t + "} []",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    store_raw(text);
    auto read = read_shared_record(vault_ids());
    // The store worked, so text that breaks a rule is an empty result and not an error.
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->has_value());
  }
  // The list form is accepted with four elements, version, user, token and time, and blanks around
  // it do no harm.
  store_raw(" [1,\"u\"," + t + ",5]\n");
  auto read = read_shared_record(vault_ids());
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->updated_at, 5);
}

TEST_F(VaultTest, StoredBytesThatAreNotTextAreAStoreFailure) {
  // The byte FF cannot occur in UTF-8. Unlike the broken texts above, this must come back as an
  // error, since the store gave no text to judge.
  store_raw("{\"v\":1,\xFF}");
  auto read = read_shared_record(vault_ids());
  ASSERT_FALSE(read);
  EXPECT_FALSE(read.error().empty());
}

TEST_F(VaultTest, TextOverTheBlobLimitIsRefusedAndTheEntryKept) {
  auto kept = to_json(*new_shared_record("keep", kToken));
  ASSERT_TRUE(vault_write(vault_ids(), kept));
  // 53 characters around the texts and a 13-digit time: 1,214 left for id and token.
  SharedRecord fits{1, "u", std::string(1213, 'a'), 1712345678901};
  SharedRecord over{1, "u", std::string(1214, 'a'), 1712345678901};
  // 53 + 13 + 1 + 1,213 = 1,280, exactly the limit; the other record has one more character,
  // 1,281.
  ASSERT_EQ(to_json(fits).size(), 1280u);
  EXPECT_FALSE(vault_write(vault_ids(), to_json(over)));
  // The refusal has to come before anything is replaced, or the user would lose a working sign-in
  // to a write that failed.
  EXPECT_EQ(**platform::credential_read(raw_address()), kept);
  // Characters beyond the BMP take two UTF-16 units each.
  std::string faces;
  for (int i = 0; i < 641; ++i) faces += "\xF0\x9F\x98\x80";  // 641 characters, 1,282 units
  // A limit counted in characters would let this through, as 641 is far below 1,280.
  EXPECT_FALSE(vault_write(vault_ids(), faces));
  EXPECT_EQ(**platform::credential_read(raw_address()), kept);
  // The limit itself is allowed.
  EXPECT_TRUE(vault_write(vault_ids(), to_json(fits)));
  EXPECT_EQ(**platform::credential_read(raw_address()), to_json(fits));
}

TEST_F(VaultTest, OpenEntryFormsTheStoreAddress) {
  auto entry = open_entry(vault_ids());
  ASSERT_TRUE(entry);
  // The account comes first, then a dot and the service.
  EXPECT_EQ(entry->target_name, "shared.ir.tivar.desktop.signin");
  EXPECT_EQ(entry->user_name, "shared");
  // An address without a service is refused.
  EXPECT_FALSE(open_entry({"", "shared"}));
}

// Points the context at a directory of the test's own, so stamp and lock files can be checked by
// path.
class SignOutTest : public VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    // The "shared" part does not exist when a test starts, so the code under test has to create
    // it. Its parent can hold files that must stay outside.
    dir_ = fs::temp_directory_path() / ("tivar-signout-" + std::to_string(::getpid())) / "shared";
    fs::remove_all(dir_.parent_path());
    context_ = make_signin_context();
    context_.dir = dir_.string();
  }
  void TearDown() override {
    fs::remove_all(dir_.parent_path());
    VaultTest::TearDown();
  }

  fs::path dir_;
  SigninContext context_;
};

// Cases without a valid record: no request goes out, so no network is needed here.
TEST_F(SignOutTest, WithoutARecordItStillDeletesAndStamps) {
  auto first = sign_out_everywhere(context_);
  ASSERT_TRUE(first);
  // Success with the value false: the sign-out was carried out, but there was no valid record to
  // remove.
  EXPECT_FALSE(*first);
  auto stamp1 = read_signed_out_at(dir_.string());
  EXPECT_GT(stamp1, 0);
  // The lock file must be gone once the sign-out has returned.
  EXPECT_FALSE(fs::exists(dir_ / kLockFileName));

  store_raw("garbage");
  auto second = sign_out_everywhere(context_);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  EXPECT_FALSE(platform::credential_read(raw_address())->has_value());  // invalid text deleted too
  EXPECT_GE(read_signed_out_at(dir_.string()), stamp1 + 1);  // even within one millisecond
}

TEST_F(SignOutTest, StampInTheFutureGrowsByOne) {
  fs::create_directories(dir_);
  // One day ahead, 24 x 60 x 60 x 1,000 milliseconds, as after a clock that was set back.
  std::int64_t future = now_ms() + 86'400'000;
  FILE* f = std::fopen((dir_ / kStampFileName).c_str(), "w");
  std::fprintf(f, "%lld\n", static_cast<long long>(future));
  std::fclose(f);
  ASSERT_TRUE(sign_out_everywhere(context_));
  // The stamp may not go backwards: taking the current time would make it a day older than the one
  // already there.
  EXPECT_EQ(read_signed_out_at(dir_.string()), future + 1);
}

TEST_F(SignOutTest, AStampThatCannotBeWrittenIsLoggedAndTheSignOutStands) {
  ASSERT_TRUE(create_dir_all(dir_.string()));
  auto victim = dir_.parent_path() / "victim.txt";
  // The unnamed stream is closed at the end of the statement, so the text is on disk before any
  // link points to it.
  std::ofstream(victim) << "keep me";
  struct Row {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  };
  // Each row puts something other than a plain file where the stamp belongs, and the reason is the
  // system's text with its Linux error number: 40 for a link that is not followed, 6 for a FIFO
  // nobody reads, 21 for a directory.
  const Row rows[] = {
      {"a link", [&] { fs::create_symlink(victim, dir_ / kStampFileName); },
       "Too many levels of symbolic links (os error 40)"},
      // Not waited for: the FIFO has no reader.
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((dir_ / kStampFileName).c_str(), 0600), 0); },
       "No such device or address (os error 6)"},
      {"a directory", [&] { fs::create_directory(dir_ / kStampFileName); }, "Is a directory (os error 21)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Clears the obstacle of the row before. For a link this removes the link and not its target.
    fs::remove_all(dir_ / kStampFileName);
    row.plant();
    store_raw("not a record");
    ::testing::internal::CaptureStderr();
    auto result = sign_out_everywhere(context_);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tivar-signin] sign-out stamp not written: " + row.reason + "\n");
    // The stamp is secondary: the item is deleted, the lock released and success reported without
    // it.
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_FALSE(platform::credential_read(raw_address())->has_value());
    EXPECT_FALSE(fs::exists(dir_ / kLockFileName));
  }
  // Had the link been followed, the stamp would have overwritten this file.
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(SignOutTest, HeldLockIsBusyAndChangesNothing) {
  store_raw("kept text");
  // The holder lives to the end of the test, so the lock stays taken during the sign-out.
  auto holder = acquire_lock(dir_.string(), 1s);
  ASSERT_TRUE(holder);
  // Short, so the test does not sit through the context's own waiting time.
  context_.lock_timeout = 200ms;
  auto result = sign_out_everywhere(context_);
  ASSERT_FALSE(result);
  EXPECT_EQ(signin_error_word(result.error()), "busy");
  // The lock has to be obtained before the item is touched; busy then means nothing was deleted or
  // stamped.
  EXPECT_EQ(**platform::credential_read(raw_address()), "kept text");
  EXPECT_FALSE(fs::exists(dir_ / kStampFileName));
}

}  // namespace
}  // namespace tivar::signin
