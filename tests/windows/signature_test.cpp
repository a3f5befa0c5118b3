// WinVerifyTrust on files signed in the sandbox (tests/windows/wine-in-sandbox --signing-kit).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "platform/signature.hpp"
#include "tests/windows/support.hpp"

namespace tivar::platform {
namespace {

// With the variable unset this yields a path such as "\signed.exe", which is why the table test
// asserts the variable before it builds any path.
std::string kit(const std::string& file) { return env_raw("TIVAR_SIGNING_DIR").value_or("") + "\\" + file; }

TEST(CodeSignature, OnlyAnIntactSignatureIsAccepted) {
  ASSERT_TRUE(env_raw("TIVAR_SIGNING_DIR")) << "run through wine-in-sandbox --signing-kit";
  struct Row {
    const char* file;
    bool accepted;
    const char* code;  // the refusal's WinVerifyTrust result
  };
  // Refusal alone would not tell a missing signature from a broken one, so each refused row also
  // names its result code.
  const Row rows[] = {
      {"signed.exe", true, ""},
      {"unsigned.exe", false, "0x800B0100"},  // TRUST_E_NOSIGNATURE
      {"tampered.exe", false, "0x80096010"},  // TRUST_E_BAD_DIGEST
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    auto verdict = verify_code_signature(kit(r.file));
    EXPECT_EQ(verdict.ok(), r.accepted);
    // The error is read only when there is one. A file accepted against its row has already failed
    // the expectation above.
    if (!r.accepted && !verdict) {
      EXPECT_THAT(verdict.error(), ::testing::HasSubstr(r.code));
    }
  }
  auto missing = verify_code_signature(kit("absent.exe"));
  EXPECT_FALSE(missing);
}

TEST(CodeSignature, ASignerThatNoStoreTrustsIsRefused) {
  auto verdict = verify_code_signature(kit("untrusted.exe"));
  // The skip needs both conditions: under Wine a refusal still passes normally, and on Windows an
  // acceptance still fails the test.
  if (wintest::under_wine() && verdict.ok()) {
    GTEST_SKIP() << "known limitation of Wine: its WinVerifyTrust accepts a signer that no store trusts "
                    "(Windows answers CERT_E_UNTRUSTEDROOT)";
  }
  EXPECT_FALSE(verdict);
}

}  // namespace
}  // namespace tivar::platform
