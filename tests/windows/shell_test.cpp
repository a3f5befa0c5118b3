// The shell's Windows-only pieces that need no web view: the boot language through the real
// "reg" tool, and the installer start through "cmd".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "src/main/boot_language.hpp"
#include "src/main/installer_start.hpp"
#include "tests/windows/support.hpp"

namespace tivar::shell {
namespace {

namespace fs = std::filesystem;

// Runs the tool and fails the test on a start error or a nonzero exit code. ASSERT in a helper
// leaves only the helper: the failure is recorded, but the calling test goes on.
void reg(std::vector<std::string> args) {
  // The null device keeps the tool from waiting on a prompt, and both outputs are captured for the
  // failure message.
  auto r = platform::run_process({.program = "reg", .args = std::move(args),
                                  .stdin_mode = platform::Input::null_device,
                                  .stdout_mode = platform::Output::capture,
                                  .stderr_mode = platform::Output::capture});
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->exit_code, 0) << r->out << r->err;
}

// The /f switch overwrites without asking, which the candidate order test needs when it writes the
// same value twice.
void set_language(const std::string& company, const std::string& product, const std::string& type,
                  const std::string& data) {
  reg({"add", "HKCU\\Software\\" + company + "\\" + product, "/v", "Installer Language", "/t", type, "/d", data, "/f"});
}

TEST(BootLanguage, ReadThroughTheRegistryTool) {
  struct Row {
    std::string type, data, language;
  };
  // The rows pin down which data counts: 2057 is another English and still gives "en", and a
  // leading plus is accepted. A language outside the set, a negative number, hexadecimal, a
  // REG_DWORD and 4294967296, one past the 32-bit range, all give an empty answer.
  const std::vector<Row> rows = {
      {"REG_SZ", "1065", "fa"},  {"REG_SZ", "1033", "en"},   {"REG_SZ", "1025", "ar"},
      {"REG_SZ", "2057", "en"},  {"REG_SZ", "+1065", "fa"},  {"REG_SZ", "1031", ""},
      {"REG_SZ", "-1065", ""},   {"REG_SZ", "0x429", ""},    {"REG_DWORD", "1065", ""},
      {"REG_SZ", "4294967296", ""},
  };
  int n = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type + " " + r.data);
    // A key of its own for each row keeps one row's value from answering for the next.
    std::string product = "TivarWinTest" + std::to_string(n++);
    set_language("tivar", product, r.type, r.data);
    EXPECT_EQ(detect_boot_language({product, std::nullopt, "io.tivar.desktop.pelk"}), r.language);
    reg({"delete", "HKCU\\Software\\tivar\\" + product, "/f"});
  }
}

TEST(BootLanguage, CandidatesInTurnUntilOneGivesANumber) {
  set_language("TivarPublisher", "TivarWinOrder", "REG_SZ", "0x429");
  set_language("tivar", "TivarWinOrder", "REG_SZ", "1033");
  EXPECT_EQ(detect_boot_language({"TivarWinOrder", "TivarPublisher", "io.tivar.desktop.pelk"}), "en")
      << "hexadecimal is no number: the next candidate decides";
  // The second candidate still holds 1033, so an empty result shows that the search stopped at 0
  // and did not fall through to "en".
  set_language("TivarPublisher", "TivarWinOrder", "REG_SZ", "0");
  EXPECT_EQ(detect_boot_language({"TivarWinOrder", "TivarPublisher", "io.tivar.desktop.pelk"}), "")
      << "a number ends the search, whatever language it is";
  reg({"delete", "HKCU\\Software\\TivarPublisher", "/f"});
  // Only the product key goes here, since other entries may live under the "tivar" key.
  reg({"delete", "HKCU\\Software\\tivar\\TivarWinOrder", "/f"});
  EXPECT_EQ(detect_boot_language({"TivarWinOrder", "TivarPublisher", "io.tivar.desktop.pelk"}), "")
      << "missing keys print nothing on standard output";
}

TEST(InstallerStart, ExeAndMsiGoThroughCmdStartWithTheInstallerArguments) {
  wintest::TempDir dir("installer");
  // The space in the folder name and the upper-case extension are deliberate inputs: the path must
  // survive the command line whole, and "EXE" must be recognised like "exe".
  fs::path folder = dir.path / wintest::path_of("tivar update");
  fs::create_directories(folder);
  fs::path installer = folder / "Setup.EXE";
  fs::copy_file(wintest::beside_me("tivar_installer_standin.exe"), installer);
  std::string path = wintest::text_of(installer);

  InstallerStart start = installer_start_for(path);
  EXPECT_EQ(start.program, "cmd");
  EXPECT_TRUE(start.no_window);
  EXPECT_FALSE(installer_start_for("C:\\u\\x.deb").no_window);

  ASSERT_TRUE(start_installer(path));
  fs::path log = folder / "Setup.EXE.log";
  // The installer runs on its own, so the test polls. A log not yet there reads as empty, and the
  // newline marks the line as completely written.
  ASSERT_TRUE(wintest::wait_until([&] { return wintest::read_file(log).find('\n') != std::string::npos; }))
      << "the installer never ran";
  // Brackets around each argument would reveal any that were joined, split or lost on the way
  // through cmd.
  EXPECT_EQ(wintest::read_file(log), "[/S][/UPDATE][/R]\n");
}

TEST(InstallerStart, OtherKindsHaveNoOpenerHere) {
  auto started = start_installer("C:\\nowhere\\t.deb");
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Failed to start installer: program not found");
}

}  // namespace
}  // namespace tivar::shell
