// Installing: the size checks, the signature check with real osslsigncode against a
// throw-away CA, and the start of the chosen program through stand-ins on PATH.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/env.hpp"
#include "platform/signature.hpp"
#include "src/main/installer_start.hpp"
#include "src/main/updater.hpp"
#include "src/main/updater_install.hpp"
#include "tests/fixtures/plain_http_server.hpp"
#include "tests/integration/updater/fixture.hpp"

namespace tivar::shell::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Trusts the kit's first CA and not the stranger's. The first call builds the kit if nothing has
// asked for it yet.
platform::SignatureTrust test_trust() { return {signing_kit().trusted_ca.string()}; }

// Adds a complete download to the fixture, since each install starts from a filled slot.
class InstallTest : public UpdaterTest {
 protected:
  // begin + the bytes in two chunks; answers the installer path.
  std::string download(const std::string& name, const std::string& bytes, std::uint64_t total) {
    // Expectations are used here because the fatal assertions cannot stand in a function that
    // returns a value. After a failed begin the answer is an empty path.
    auto path = update_begin(slot_, name, total);
    EXPECT_TRUE(path) << path.error();
    // The bytes are split before they are encoded, so each half is a base64 text of its own, with
    // its own padding. An odd size puts the extra byte in the second half.
    EXPECT_TRUE(update_chunk(slot_, base64(bytes.substr(0, bytes.size() / 2))));
    EXPECT_TRUE(update_chunk(slot_, base64(bytes.substr(bytes.size() / 2))));
    return path ? *path : "";
  }
};

TEST_F(InstallTest, ASignedExeIsStartedThroughTheCommandInterpreter) {
  install_standin("cmd");
  std::string pe = signed_pe();
  std::string path = download("Tivar-Setup.EXE", pe, pe.size());
  auto got = update_install(slot_, test_trust());
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, path);
  // The empty brackets are the window title: "start" takes a first quoted argument as the title,
  // so without the empty one a quoted installer path could be mistaken for it. The installer is
  // not waited for, hence starts_when.
  EXPECT_THAT(starts_when(1), ElementsAre("cmd [/C] [start] [] [" + path + "] [/S] [/UPDATE] [/R]"));
  EXPECT_EQ(slot_.current->written, pe.size()) << "the slot keeps its download";
}

// Only the primary signature counts, as on the target system: a nested one neither rescues
// an untrusted primary nor spoils a trusted one.
TEST_F(InstallTest, OnlyAValidPrimarySignatureFromATrustedSignerLetsTheInstallerStart) {
  install_standin("cmd");
  install_standin("xdg-open");
  std::string good = signed_pe();
  std::string tampered = good;
  // Flips one bit and keeps the length, so the size checks still pass and the refusal has to come
  // from the signature.
  tampered[700] ^= 1;
  std::string tampered_nested = signed_pe(true, true);
  tampered_nested[700] ^= 1;
  struct Row {
    std::string what, name, bytes;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"trusted primary", "setup.exe", good, true},
      {"trusted primary, untrusted nested", "setup.exe", signed_pe(true, false), true},
      {"untrusted primary, trusted nested", "setup.exe", signed_pe(false, true), false},
      {"unsigned", "setup.exe", tiny_pe(), false},
      {"signed under an unknown CA", "setup.exe", signed_pe(false), false},
      {"changed after signing", "setup.exe", tampered, false},
      {"changed after signing twice", "setup.exe", tampered_nested, false},
      {"not a PE at all", "setup.msi", "MZ just some bytes", false},
      // The content would verify, but these kinds have no Authenticode to check.
      {"signed PE named .deb", "setup.deb", good, false},
      {"signed PE named .appimage", "setup.AppImage", good, false},
  };
  size_t started = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // With total 0 no expected size is known, so the rows may differ in length and still reach the
    // signature check.
    std::string path = download(r.name, r.bytes, 0);
    auto got = update_install(slot_, test_trust());
    if (r.accepted) {
      ASSERT_TRUE(got) << got.error();
      // Waiting for this row's line before going on keeps the log in the order of the rows, so the
      // last line is this one.
      EXPECT_EQ(starts_when(++started).back(), "cmd [/C] [start] [] [" + path + "] [/S] [/UPDATE] [/R]");
    } else {
      ASSERT_FALSE(got);
      // One message covers every cause, from a missing signature to a kind that cannot carry one.
      EXPECT_EQ(got.error(), "installer signature not accepted");
    }
  }
  // A refused installer that was started all the same would have added a line here.
  EXPECT_EQ(starts().size(), started);
}

// The signer's revocation list is fetched over http: a revoked signer is refused, and a
// server that never answers ends the check at its bound with the same refusal.
TEST_F(InstallTest, TheRevocationListDecidesAndAStalledServerCannotHoldTheCheck) {
  install_standin("cmd");
  // The server has to be listening before the signer is made, because its port becomes part of the
  // address in the certificate.
  standin::PlainHttpServer crl_server;
  const RevocableSigner signer =
      revocable_signer("http://127.0.0.1:" + std::to_string(crl_server.port()) + "/ca.crl");
  struct Row {
    std::string what;
    std::optional<std::string> crl;  // empty: the server stalls
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"not revoked", signer.empty_crl, true},
      {"revoked", signer.revoking_crl, false},
      {"the server never answers", std::nullopt, false},
  };
  size_t started = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (r.crl) {
      crl_server.serve(*r.crl, "application/pkix-crl");
    } else {
      crl_server.stall();
    }
    // Taken before the install, so that the later comparison shows this row asked the server
    // itself and did not live on a list fetched for an earlier row.
    int asked = crl_server.connections();
    download("setup.exe", signer.signed_pe, 0);
    ::testing::internal::CaptureStderr();
    auto got = update_install(slot_, test_trust());
    // The capture is ended before any assertion that may leave the test, so that it cannot stay
    // open.
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_GT(crl_server.connections(), asked) << "the list was asked for";
    if (r.accepted) {
      ASSERT_TRUE(got) << said;
      EXPECT_EQ(starts_when(++started).size(), started);
      EXPECT_EQ(said, "");
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "installer signature not accepted");
      // Why, in one line, for whoever reads the shell's output.
      EXPECT_THAT(said, ::testing::StartsWith("[tivar-update] signature of " + slot_.current->path + " not accepted: "));
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_THAT(said, ::testing::EndsWith("\n"));
    }
  }
  EXPECT_EQ(starts().size(), started);
}

TEST_F(InstallTest, TheSystemTrustStoreDoesNotKnowTheTestCa) {
  std::string pe = signed_pe();
  download("setup.exe", pe, 0);
  EXPECT_EQ(update_install(slot_).error(), "installer signature not accepted");
  // The same file passes under the test CA, so the refusal above is due to the trust store and not
  // to the file.
  EXPECT_TRUE(platform::verify_code_signature(slot_.current->path, test_trust()));
}

TEST_F(InstallTest, SizeChecksComeBeforeTheSignature) {
  install_standin("cmd");
  EXPECT_EQ(update_install(slot_, test_trust()).error(), "no download in progress");

  // Nothing was appended in either round. An empty file is incomplete even when the total is 0,
  // that is, when no size was announced.
  for (std::uint64_t total : {0u, 10u}) {
    ASSERT_TRUE(update_begin(slot_, "setup.exe", total));
    EXPECT_EQ(update_install(slot_, test_trust()).error(), "incomplete download");
  }

  std::string pe = signed_pe();
  // The file holds the 900 bytes that were received but not the announced total, which is a size
  // mismatch and not an incomplete download.
  std::string path = download("setup.exe", pe.substr(0, 900), pe.size());
  EXPECT_EQ(update_install(slot_, test_trust()).error(), "size mismatch");
  // A refused install leaves the slot usable: the missing bytes can still be appended and the same
  // download installed.
  ASSERT_TRUE(update_chunk(slot_, base64(pe.substr(900))));
  ASSERT_TRUE(update_install(slot_, test_trust()));

  // The file is now one byte longer than the slot's count. Any difference between the two, or a
  // file that is gone, is reported as incomplete.
  write_file(path, pe + "x");  // another program changed the file
  EXPECT_EQ(update_install(slot_, test_trust()).error(), "incomplete download");
  fs::remove(path);
  EXPECT_EQ(update_install(slot_, test_trust()).error(), "incomplete download");
  // Of all these attempts just the complete one got as far as a start.
  EXPECT_EQ(starts_when(1).size(), 1u);
}

TEST_F(InstallTest, TheProgramIsChosenByTheLowerCasedFileName) {
  struct Row {
    std::string path, program;
    std::vector<std::string> args;
    bool no_window = false;  // only the command interpreter opens no console window
  };
  // The paths need not exist, since only the name is looked at. Lower case serves for the
  // comparison alone and the argument keeps its spelling, as "/u/A.EXE" shows. Only the end of the
  // name counts: "/u/.exe.tar" contains ".exe" but goes to xdg-open like every kind that has no
  // rule of its own.
  const std::vector<Row> rows = {
      {"/u/A.EXE", "cmd", {"/C", "start", "", "/u/A.EXE", "/S", "/UPDATE", "/R"}, true},
      {"/u/a.Msi", "cmd", {"/C", "start", "", "/u/a.Msi", "/S", "/UPDATE", "/R"}, true},
      {"/u/Tivar.AppImage", "/u/Tivar.AppImage", {}},
      {"/u/t.deb", "xdg-open", {"/u/t.deb"}},
      {"/u/.exe.tar", "xdg-open", {"/u/.exe.tar"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    InstallerStart s = installer_start_for(r.path);
    EXPECT_EQ(s.program, r.program);
    EXPECT_EQ(s.args, r.args);
    EXPECT_EQ(s.no_window, r.no_window);
  }
}

TEST_F(InstallTest, StartsTheAppImageItselfAndOpensOtherKinds) {
  install_standin("xdg-open");
  fs::create_directories(update_dir());
  fs::path app = update_dir() / "Tivar.AppImage";
  // The script logs its number of arguments, so "appimage 0" shows that the program was run
  // directly and given none.
  write_file(app, "#!/bin/sh\nprintf 'appimage %s\\n' \"$#\" >> '" + log_.string() + "'\n");
  ::chmod(app.c_str(), 0700);
  ASSERT_TRUE(start_installer(app.string()));
  EXPECT_THAT(starts_when(1), ElementsAre("appimage 0"));
  ASSERT_TRUE(start_installer((update_dir() / "t.deb").string()));
  EXPECT_THAT(starts_when(2), ElementsAre("appimage 0", "xdg-open [" + (update_dir() / "t.deb").string() + "]"));
}

TEST_F(InstallTest, AMissingProgramIsReportedAndNothingStarts) {
  ASSERT_TRUE(platform::env_set("PATH", (dir_ / "bin").string()));
  EXPECT_EQ(start_installer("/u/setup.exe").error(), "Failed to start installer: program not found");
  EXPECT_EQ(start_installer("/u/setup.deb").error(), "Failed to start installer: program not found");
}

}  // namespace
}  // namespace tivar::shell::test
