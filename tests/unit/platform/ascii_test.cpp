#include "platform/ascii.hpp"

#include <gtest/gtest.h>

namespace tivar::platform {
namespace {

TEST(Ascii, LowerCasesOnlyTheAsciiLetters) {
  EXPECT_EQ(ascii_lowercase("Setup.EXE"), "setup.exe");
  EXPECT_EQ(ascii_lowercase("@[`{AZaz09"), "@[`{azaz09");
  // Bytes of other characters stay, whatever the locale: "É" and a lone 0xC9.
  EXPECT_EQ(ascii_lowercase("\xC3\x89X\xC9"), "\xC3\x89x\xC9");
}

TEST(Ascii, ComparesAgainstALowerCaseText) {
  struct Row {
    std::string_view text, lower;
    bool equal, ends_with;
  };
  for (const Row& row : {Row{"%2E", "%2e", true, true}, Row{"%2e", "%2e", true, true},
                         Row{"A.MSI", ".msi", false, true}, Row{"a.msi ", ".msi", false, false},
                         Row{"msi", ".msi", false, false}, Row{"X", "x", true, true}, Row{"x", "X", false, false},
                         Row{"", "", true, true}}) {
    SCOPED_TRACE(std::string(row.text) + " / " + std::string(row.lower));
    EXPECT_EQ(ascii_equals_lowercase(row.text, row.lower), row.equal);
    EXPECT_EQ(ascii_ends_with_lowercase(row.text, row.lower), row.ends_with);
  }
}

}  // namespace
}  // namespace tivar::platform
