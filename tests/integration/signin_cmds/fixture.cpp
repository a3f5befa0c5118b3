/*
 * Prepares the state that the sign-in tests share: the directory, the credential store entry, and
 * the replies and request log of the test platform. SetUp points TIVAR_SIGNIN_DIR at a private
 * path and calls reset(), which table tests call again for each row. The other helpers then build
 * the starting state or read the result. reset() removes the directory without making it again, so
 * a test can tell whether the code under test created it.
 */
#include "tests/integration/signin_cmds/fixture.hpp"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/credential_store/credential_store.hpp"
#include "platform/env.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/signin/record.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::shell::testing {

namespace {
platform::CredentialAddress address() { return {signin::vault_ids().service, signin::vault_ids().account}; }
}  // namespace

void SigninFixture::SetUp() {
  dir_ = fs::temp_directory_path() / ("tivar-signin-cmds-" + std::to_string(::getpid()));
  ASSERT_TRUE(platform::env_set("TIVAR_SIGNIN_DIR", dir_.string()));
  ASSERT_TRUE(platform::env_unset("TIVAR_SHARED_SIGNIN"));
  reset();
}

void SigninFixture::TearDown() {
  fs::remove_all(dir_);
  (void)signin::vault_delete(signin::vault_ids());
  (void)platform::env_unset("TIVAR_SHARED_SIGNIN");
}

void SigninFixture::reset(const nlohmann::json& replies) {
  fs::remove_all(dir_);
  // A failed ASSERT here ends reset() alone; the test that called it goes on.
  ASSERT_TRUE(signin::vault_delete(signin::vault_ids()));
  ASSERT_TRUE(standin::set_replies(replies));
  ASSERT_TRUE(standin::clear_log());
}

void SigninFixture::store(const std::string& text) { ASSERT_TRUE(platform::credential_write(address(), text, "test")); }

void SigninFixture::store_record(const std::string& user_id, const std::string& refresh_token) {
  auto record = signin::new_shared_record(user_id, refresh_token);
  ASSERT_TRUE(record);
  store(signin::to_json(*record));
}

std::optional<std::string> SigninFixture::stored() {
  auto text = platform::credential_read(address());
  // A failed read gives a marker text instead of nullopt, so it cannot pass for an empty store.
  if (!text) return "<store failed>";
  return *text;
}

void SigninFixture::hold_lock() {
  fs::create_directories(dir_);
  std::ofstream(dir_ / signin::kLockFileName) << "1\n";
}

std::string SigninFixture::stamp_text() {
  std::ifstream in(dir_ / signin::kStampFileName);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tivar::shell::testing
