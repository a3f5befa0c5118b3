/*
 * Exercises the shared sign-in record against the real Windows credential store. Records go in
 * through the vault functions and come back through them or through the Win32 API, which also
 * plants blobs that the vault would not write itself. All tests share one entry, so they depend on
 * the fixture's clean-up and cannot run side by side.
 */
#include <windows.h>
#include <wincred.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/credential_store/credential_store.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::signin {
namespace {

constexpr const wchar_t* kTarget = L"shared.ir.tivar.desktop.signin";

// Puts raw bytes into the entry the way another program could.
void write_raw_blob(const std::string& bytes) {
  // CREDENTIALW takes non-const pointers, so the texts are copied into local strings, which must
  // live until CredWriteW returns.
  std::wstring target = kTarget, user = L"shared";
  CREDENTIALW c{};
  c.Type = CRED_TYPE_GENERIC;
  c.TargetName = target.data();
  c.UserName = user.data();
  c.Persist = CRED_PERSIST_ENTERPRISE;
  // The size is a plain byte count, so zeros and odd lengths reach the store unchanged.
  c.CredentialBlobSize = static_cast<DWORD>(bytes.size());
  c.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data()));
  ASSERT_TRUE(CredWriteW(&c, 0)) << GetLastError();
}

// Removes the entry before each test, so a run that broke off earlier leaves nothing behind, and
// again afterwards. A failed removal in SetUp keeps the test body from running; in TearDown the
// result is ignored.
class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vault_delete(vault_ids())); }
  void TearDown() override { (void)vault_delete(vault_ids()); }
};

TEST_F(VaultTest, WriteReadReplaceDeleteAndMissing) {
  // The result has two layers: the outer one fails when the store cannot be read, the inner one is
  // empty when there is no record.
  auto missing = read_shared_record(vault_ids());
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(missing->has_value());

  auto first = new_shared_record("user-1", "refresh-token-0001");
  ASSERT_TRUE(first);
  ASSERT_TRUE(vault_write(vault_ids(), to_json(*first)));
  auto read = read_shared_record(vault_ids());
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->user_id, "user-1");
  EXPECT_EQ((*read)->refresh_token, "refresh-token-0001");
  EXPECT_EQ((*read)->updated_at, first->updated_at);

  auto second = new_shared_record("user-2", "refresh-token-0002");
  ASSERT_TRUE(vault_write(vault_ids(), to_json(*second)));
  read = read_shared_record(vault_ids());
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->user_id, "user-2");

  ASSERT_TRUE(vault_delete(vault_ids()));
  read = read_shared_record(vault_ids());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->has_value());
  EXPECT_TRUE(vault_delete(vault_ids())) << "a missing entry counts as success";
}

TEST_F(VaultTest, TheEntryIsTheOneOtherAppsRead) {
  auto record = new_shared_record("u", "refresh-token-0001");
  std::string json = to_json(*record);
  ASSERT_TRUE(vault_write(vault_ids(), json));
  PCREDENTIALW c = nullptr;
  ASSERT_TRUE(CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &c)) << GetLastError();
  EXPECT_EQ(c->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(c->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(c->Flags, 0u);
  EXPECT_EQ(c->AttributeCount, 0u);
  EXPECT_EQ(std::wstring(c->UserName), L"shared");
  EXPECT_TRUE(c->TargetAlias == nullptr || std::wstring(c->TargetAlias).empty());
  // UTF-16 little-endian, no terminator.
  std::string expected;
  // Each character of this ASCII JSON becomes its own byte followed by a zero, so the blob is
  // exactly twice as long as the text.
  for (char ch : json) expected += {ch, '\0'};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->CredentialBlob), c->CredentialBlobSize), expected);
  // One call frees the structure together with the strings and blob it points to, so it has to
  // follow the last use of them.
  CredFree(c);
}

TEST_F(VaultTest, TheBlobLimitIs2560BytesOfUtf16) {
  // 53 characters around the two texts and a 13-digit time: 1,214 are left for them.
  auto fits = new_shared_record(std::string(64, 'u'), std::string(1214 - 64, 't'));
  ASSERT_TRUE(fits);
  // Pins the arithmetic: 1280 characters of two bytes are exactly 2560. If the JSON layout
  // changed, this would fail before the limit is tested with wrong lengths.
  ASSERT_EQ(to_json(*fits).size(), 1280u);
  ASSERT_TRUE(vault_write(vault_ids(), to_json(*fits)));

  auto too_long = new_shared_record(std::string(64, 'u'), std::string(1215 - 64, 't'));
  ASSERT_TRUE(too_long);
  // One character more makes 1281, or 2562 bytes, and the write must be refused.
  EXPECT_FALSE(vault_write(vault_ids(), to_json(*too_long)));
  auto read = read_shared_record(vault_ids());
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ((*read)->refresh_token, fits->refresh_token) << "the stored entry stays as it was";
}

TEST_F(VaultTest, ABlobThatIsNoUtf16TextIsAStoreFailure) {
  // Explicit lengths keep the embedded zeros. The blobs are seven bytes, an odd count; 00 D8, a
  // lone high surrogate D800; and 61 00 00 DC, an "a" followed by a lone low surrogate DC00.
  for (std::string blob : {std::string("{\"v\":1}", 7), std::string("\x00\xD8", 2), std::string("a\0\x00\xDC", 4)}) {
    SCOPED_TRACE(blob.size());
    write_raw_blob(blob);
    auto read = read_shared_record(vault_ids());
    EXPECT_FALSE(read) << "odd length or an unpaired surrogate is an error, not none";
  }
}

TEST_F(VaultTest, ValidTextThatIsNoRecordReadsAsNone) {
  std::string garbage;
  for (char ch : std::string("not a record")) garbage += {ch, '\0'};
  write_raw_blob(garbage);
  auto read = read_shared_record(vault_ids());
  // Unlike the blobs above, this one decodes properly, so the outer result succeeds and only the
  // record is absent.
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->has_value());
}

}  // namespace
}  // namespace tivar::signin
