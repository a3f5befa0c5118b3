/*
 * Runs detect_boot_language against a fake registry tool and last_word_number directly on byte
 * strings. The fixture writes a shell script named reg into a private directory and puts that
 * directory first on PATH. A test stores replies with answer(), calls the detector and, where the
 * exact query matters, reads the recorded arguments back with calls(). A key with no stored reply
 * makes the script fail, which plays the part of a missing key. PATH belongs to the whole process,
 * so whatever changes it here also puts the old value back.
 */
#include "src/main/boot_language.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/env.hpp"

namespace tivar::shell {
namespace {

namespace fs = std::filesystem;

// A stand-in registry tool first on PATH: it appends its arguments, one per line and a
// blank line after each run, to calls.txt and prints the output file kept for its key.
class BootLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tivar-reg-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The unnamed stream closes at the end of this statement, so the script is complete before it
    // runs. $2 is the key, after the word query; tr turns each backslash into an underscore, so
    // HKCU\Software\tivar is looked up as out-HKCU_Software_tivar.
    std::ofstream(dir_ / "reg") << "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/calls.txt\"; done\n"
                                   "echo >> \"$(dirname \"$0\")/calls.txt\"\n"
                                   "key=$(printf '%s' \"$2\" | tr '\\\\' '_')\n"
                                   "f=\"$(dirname \"$0\")/out-$key\"\n"
                                   "if [ -f \"$f\" ]; then cat \"$f\"; else echo 'ERROR: not found' >&2; exit 1; fi\n";
    ::chmod((dir_ / "reg").c_str(), 0755);
    old_path_ = platform::env_raw("PATH").value_or("");
    // The old PATH stays behind the private directory because the script itself needs dirname, tr
    // and cat.
    ASSERT_TRUE(platform::env_set("PATH", dir_.string() + ":" + old_path_));
  }
  void TearDown() override {
    ASSERT_TRUE(platform::env_set("PATH", old_path_));
    fs::remove_all(dir_);
  }
  // The mapping must match the script's tr, one underscore for each backslash, or the reply is not
  // found. A second call for the same key replaces the first reply.
  void answer(const std::string& key, const std::string& output) {
    std::string name = key;
    for (auto& c : name)
      if (c == '\\') c = '_';
    std::ofstream(dir_ / ("out-" + name)) << output;
  }
  std::string calls() {
    std::ifstream in(dir_ / "calls.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string old_path_;
};

// With no publisher set, the second part of the identifier, tivar, takes its place in the key.
const BootLanguageSettings kShipped{"Tivar-pelk", std::nullopt, "io.tivar.desktop.pelk"};

std::string reg_output(const std::string& value) {
  return "\r\nHKEY_CURRENT_USER\\Software\\tivar\\Tivar-pelk\r\n    Installer Language    REG_SZ    " + value +
         "\r\n\r\n";
}

TEST_F(BootLanguageTest, QueriesTheOneKeyOfTheShippedManifestWithExactArguments) {
  answer("HKCU\\Software\\tivar\\Tivar-pelk", reg_output("1065"));
  EXPECT_EQ(detect_boot_language(kShipped), "fa");
  // The whole record is compared, so an extra argument or a second query fails the test.
  EXPECT_EQ(calls(), "query\nHKCU\\Software\\tivar\\Tivar-pelk\n/v\nInstaller Language\n\n");
}

TEST_F(BootLanguageTest, ReadsTheLastWordAsTheLanguageIdentifier) {
  struct Row {
    std::string value;
    std::string want;
  };
  // 2057 is 0x809 and 1033 is 0x409: both have 9, English, in the low ten bits. 0x429 is 1065 in
  // hexadecimal, but only decimal digits with an optional plus count. 4294967296 is one past the
  // 32-bit range.
  const Row rows[] = {
      {"1065", "fa"}, {"1033", "en"}, {"1025", "ar"}, {"2057", "en"}, {"0", ""},
      {"+1065", "fa"}, {"0x429", ""}, {"-1065", ""}, {"4294967296", ""}, {"4294967295", ""},
      {"+", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    answer("HKCU\\Software\\tivar\\Tivar-pelk", reg_output(r.value));
    EXPECT_EQ(detect_boot_language(kShipped), r.want);
  }
}

TEST_F(BootLanguageTest, PublisherIsTriedFirstAndANumberEndsTheSearch) {
  BootLanguageSettings s{"Tivar-pelk", "Acme", "io.tivar.desktop.pelk"};
  answer("HKCU\\Software\\Acme\\Tivar-pelk", reg_output("0"));
  // Would turn the result into "fa" if the search went on after the 0.
  answer("HKCU\\Software\\tivar\\Tivar-pelk", reg_output("1065"));
  EXPECT_EQ(detect_boot_language(s), "");  // 0 is a number: no second candidate
  EXPECT_EQ(calls(), "query\nHKCU\\Software\\Acme\\Tivar-pelk\n/v\nInstaller Language\n\n");
}

TEST_F(BootLanguageTest, MissingKeyOrNoNumberGoesOnToTheNextCandidate) {
  BootLanguageSettings s{"Tivar-pelk", "Acme", "io.tivar.desktop.pelk"};
  answer("HKCU\\Software\\tivar\\Tivar-pelk", reg_output("1025"));
  EXPECT_EQ(detect_boot_language(s), "ar");  // Acme's key is missing
  // The tool succeeds this time, but the last word, "here", is no number, so the search goes on as
  // for a missing key.
  answer("HKCU\\Software\\Acme\\Tivar-pelk", "no number here\n");
  EXPECT_EQ(detect_boot_language(s), "ar");
}

TEST_F(BootLanguageTest, IdentifierPartsAndTheProductName) {
  // Publisher part and product name are both empty, which leaves two backslashes at the end of the
  // key.
  answer("HKCU\\Software\\\\", reg_output("1033"));  // identifier "io." gives the empty part
  EXPECT_EQ(detect_boot_language({std::nullopt, std::nullopt, "io."}), "en");
  answer("HKCU\\Software\\only\\P", reg_output("1065"));
  EXPECT_EQ(detect_boot_language({"P", std::nullopt, "x.only"}), "fa");
}

TEST_F(BootLanguageTest, IdentifierWithoutFullStopRunsNoTool) {
  EXPECT_EQ(detect_boot_language({"Tivar-pelk", std::nullopt, "pelk"}), "");
  // No call record means that the tool was not even started, since there is no second part to
  // build a key from.
  EXPECT_FALSE(fs::exists(dir_ / "calls.txt"));
}

TEST(BootLanguageWithoutTool, IsEmpty) {
  auto old = platform::env_raw("PATH").value_or("");
  ASSERT_TRUE(platform::env_set("PATH", "/nonexistent"));
  EXPECT_EQ(detect_boot_language(kShipped), "");
  ASSERT_TRUE(platform::env_set("PATH", old));
}

TEST(LastWordNumber, SplitsAtUnicodeWhiteSpaceAndToleratesInvalidUtf8) {
  // The literal is split because a hex escape takes in all hex digits that follow, here 1065.
  EXPECT_EQ(last_word_number("a\xC2\xA0" "1065"), 1065u);     // no-break space separates
  EXPECT_EQ(last_word_number("x \xE3\x80\x80" "7\xE2\x80\xA8"), 7u);  // ideographic space, line separator
  EXPECT_EQ(last_word_number("\xFF" "1065"), std::nullopt);  // U+FFFD glued to the digits
  EXPECT_EQ(last_word_number("\xFF 1065"), 1065u);
  EXPECT_EQ(last_word_number(""), std::nullopt);
  EXPECT_EQ(last_word_number(" \t\r\n"), std::nullopt);
}

}  // namespace
}  // namespace tivar::shell
