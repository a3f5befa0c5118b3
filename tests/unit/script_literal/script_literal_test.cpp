/*
 * Checks how arbitrary bytes are turned into double-quoted JavaScript string literals, both for
 * plain script and for script inside HTML. One table of inputs and expected literals drives an
 * exact comparison of the spelling. The same inputs, joined by a string of every Unicode scalar
 * value, are then written into a script that node runs to compare the meaning. A row added to the
 * table is therefore covered by both checks.
 */
#include "src/main/script_literal.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <unicode/utf8.h>
#include <vector>

#include "platform/process.hpp"

namespace tivar::shell {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::string input;
  std::string literal;
};

// Inputs here must be valid UTF-8. The node test compares each value with the input's own bytes,
// and a byte replaced by U+FFFD would not match them.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"", R"("")"},
      {"https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12",
       R"("https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"it's </script>", R"("it's </script>")"},
      {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
      {std::string("x\0y", 3), R"("x\0y")"},
      // NUL before a digit must not turn into an octal escape.
      {std::string("\0" "7", 2), R"("\u{0}7")"},
      {"\x7f", R"("\u{7f}")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\u200c", R"("\u{200c}")"},     // zero-width non-joiner: Cf
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},
      {"\u00a0\u3000", R"("\u{a0}\u{3000}")"},  // Zs other than the space
      {"\ue000", R"("\u{e000}")"},     // private use
      {"\U000e0001", R"("\u{e0001}")"},  // tag character: Cf
      {"\ufeff", R"("\u{feff}")"},
      {"\U0010ffff", R"("\u{10ffff}")"},  // unassigned
      {"\u067e", "\"\u067e\""},        // a Persian letter stays
      {"\u0628\u064e", "\"\u0628\\u{64e}\""},  // a combining mark is escaped
      {"e\u0301", R"("e\u{301}")"},
      {"\U0001f4e1 \u00b7", "\"\U0001f4e1 \u00b7\""},
  };
  return table;
}

TEST(ScriptStringLiteral, QuotesEachCharacterKind) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.literal);
    EXPECT_EQ(script_string_literal(c.input), c.literal);
  }
}

TEST(ScriptStringLiteral, InHtmlAlsoEscapesLessThan) {
  EXPECT_EQ(script_string_literal_in_html("https://x.test/?q=</script><!--&a=1"),
            R"("https://x.test/?q=\u{3c}/script>\u{3c}!--&a=1")");
  // The HTML variant keeps the ordinary escapes for quotes, backslashes and U+2028.
  EXPECT_EQ(script_string_literal_in_html("a\"\\\u2028"), R"("a\"\\\u{2028}")");
}

TEST(ScriptStringLiteral, InvalidUtf8BecomesReplacementCharacter) {
  // 0xff can't occur in UTF-8 and 0xc3 lacks its second byte, so each gives one U+FFFD. The
  // literal is split because "\xffb" would take the b as another hex digit.
  EXPECT_EQ(script_string_literal("a\xff" "b\xc3"), R"("a\u{fffd}b\u{fffd}")");
}

std::string hex_of(const std::string& s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : s) {
    // High half first and in lower case, as Node's toString('hex') prints it: 0x1b gives "1b". The
    // unsigned loop variable keeps bytes above 0x7f from becoming negative indexes.
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

// Node reads every literal back in strict code and compares the UTF-8 bytes of its value.
TEST(ScriptStringLiteral, NodeReadsEveryLiteralBackToItsText) {
  if (!platform::find_program("node")) GTEST_SKIP() << "node is not installed";

  std::vector<std::string> inputs;
  for (const auto& c : cases()) inputs.push_back(c.input);
  // Every scalar value once, so that no escape decision can produce a broken literal.
  std::string all;
  for (UChar32 c = 0; c <= 0x10ffff; ++c) {
    // Surrogates are not scalar values and have no UTF-8 form.
    if (c >= 0xd800 && c <= 0xdfff) continue;
    char buf[4];
    int32_t n = 0;
    // The macro writes one to four bytes and advances n without a bounds check; four bytes are
    // enough up to 0x10ffff.
    U8_APPEND_UNSAFE(buf, n, c);
    all.append(buf, static_cast<size_t>(n));
    if (c % 7 == 0) all += '0';  // digits after NUL and after escapes
  }
  inputs.push_back(all);

  auto dir = fs::temp_directory_path() / ("tivar-literal-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto file = dir / "check.js";
  {
    // The stream lives in its own block so that the file is flushed and closed before node opens
    // it.
    std::ofstream js(file, std::ios::binary);
    js << "\"use strict\";\nconst cases = [\n";
    for (const auto& in : inputs) {
      // Each input makes two rows, plain then HTML, so a reported "row 5" is inputs[2] in its HTML
      // form.
      js << "[" << script_string_literal(in) << ", \"" << hex_of(in) << "\"],\n";
      js << "[" << script_string_literal_in_html(in) << ", \"" << hex_of(in) << "\"],\n";
    }
    js << "];\nlet bad = 0;\n"
          "cases.forEach(([value, hex], i) => {\n"
          "  if (Buffer.from(value, 'utf8').toString('hex') !== hex) { bad++; console.log('row ' + i); }\n"
          "});\nprocess.exit(bad ? 1 : 0);\n";
  }
  auto run = platform::run_process({.program = "node",
                                     .args = {file.string()},
                                     .stdout_mode = platform::Output::capture,
                                     .stderr_mode = platform::Output::capture});
  // Removed before the assertions, because a failing ASSERT_TRUE leaves the test at once.
  fs::remove_all(dir);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->exit_code, 0) << run->out << run->err;
}

}  // namespace
}  // namespace tivar::shell
