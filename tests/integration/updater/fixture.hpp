// A private temporary directory for each test (TMPDIR points into it), stand-in "cmd" and
// "xdg-open" first on PATH that write one line per start (the program and its arguments,
// each in brackets), and Authenticode-signed files made with a throw-away CA.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/main/download_slot.hpp"
#include "tests/integration/updater/tiny_pe.hpp"

namespace tivar::shell::test {

namespace fs = std::filesystem;

// Made once per run: the CA that tests trust, another that they do not, and a signer under each.
struct SigningKit {
  fs::path dir;
  fs::path trusted_ca, untrusted_ca;
  fs::path signer_cert, signer_key;      // under trusted_ca
  fs::path stranger_cert, stranger_key;  // under untrusted_ca
};
const SigningKit& signing_kit();

// `tiny_pe()` signed with the kit's signer (or the stranger); with a nested signature by
// the signer (true) or the stranger (false) when one is asked for.
std::string signed_pe(bool by_trusted_signer = true, std::optional<bool> nested_by_trusted_signer = {});

// A signer under the trusted CA whose certificate names `crl_url` as its revocation list,
// the lists (DER) that leave it valid and that revoke it, and `tiny_pe()` signed by it.
struct RevocableSigner {
  fs::path cert, key;
  std::string empty_crl, revoking_crl;
  std::string signed_pe;
};
RevocableSigner revocable_signer(const std::string& crl_url);

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  fs::path update_dir() const { return dir_ / "tmp" / "tivar-update"; }
  void install_standin(const std::string& name);
  std::vector<std::string> starts() const;
  // Waits for a start that nobody waits for to have written its line.
  std::vector<std::string> starts_when(size_t count) const;
  static std::string read_file(const fs::path& p);
  static void write_file(const fs::path& p, const std::string& bytes);

  fs::path dir_;
  fs::path log_;
  DownloadSlot slot_;

 private:
  std::optional<std::string> old_path_, old_tmpdir_;
};

std::string base64(const std::string& bytes);

}  // namespace tivar::shell::test
