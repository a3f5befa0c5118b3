// Without any session bus the Secret Service cannot be reached: store operations are errors,
// never "no record", and the sign-in operations report no-vault. Each test runs in its own
// process, so libsecret has not connected anywhere before.
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/env.hpp"
#include "tivar/config.hpp"
#include "tivar/signin/handoff.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/sign_out.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::signin {
namespace {

namespace fs = std::filesystem;

class NoVaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("tivar-novault-" + std::to_string(::getpid()));
    fs::create_directories(base_ / "run");
    (void)platform::env_unset("DBUS_SESSION_BUS_ADDRESS");
    (void)platform::env_unset("DISPLAY");
    (void)platform::env_set("XDG_RUNTIME_DIR", (base_ / "run").string());
    (void)platform::env_set("TIVAR_SIGNIN_DIR", (base_ / "shared").string());
    (void)platform::env_unset("TIVAR_SHARED_SIGNIN");
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_;
};

TEST_F(NoVaultTest, StoreOperationsFail) {
  EXPECT_FALSE(read_shared_record(vault_ids()));
  EXPECT_FALSE(vault_write(vault_ids(), to_json(*new_shared_record("u", "0123456789abcdef"))));
  EXPECT_FALSE(vault_delete(vault_ids()));
}

TEST_F(NoVaultTest, SignOutIsNoVaultAndWritesNoStamp) {
  auto result = sign_out_everywhere(make_signin_context());
  ASSERT_FALSE(result);
  EXPECT_EQ(signin_error_word(result.error()), "no-vault");
  EXPECT_FALSE(fs::exists(base_ / "shared" / kStampFileName));
  EXPECT_FALSE(fs::exists(base_ / "shared" / kLockFileName));
}

TEST_F(NoVaultTest, HandOffFallsBackWithNoVault) {
  ::testing::internal::CaptureStderr();
  auto first = start_handoff(config::kDefaultStartUrl);
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, config::kDefaultStartUrl);
  EXPECT_EQ(log, "[tivar-signin] start: own sign-in (no-vault)\n");
  EXPECT_FALSE(fs::exists(base_ / "shared" / kLockFileName));
}

}  // namespace
}  // namespace tivar::signin
