/*
 * Checks the steps that build the address handing a sign-in over to the web app. A start address
 * is reduced to a path on the app's own origin, and that path and the ticket are percent-encoded
 * into the query of the session address. The tables pin each step by itself, and the last test
 * runs them together on the default start address.
 */
#include "desktop-shell/shared-signin/src/url.hpp"

#include <gtest/gtest.h>

#include "tivar/config.hpp"

namespace tivar::signin {
namespace {

TEST(PercentEncodeTest, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Row {
    std::string text, encoded;
  };
  // Encoding works byte by byte with upper-case digits, so é gives two groups. The last text needs
  // its explicit length because it starts with a NUL.
  const Row rows[] = {
      {"", ""},
      {"aZ09-._~", "aZ09-._~"},
      {"/?=&+% ", "%2F%3F%3D%26%2B%25%20"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\x7F\xFF", 3), "%00%7F%FF"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(percent_encode(row.text), row.encoded);
  }
}

TEST(NormalizeNextTest, ReducesToOneSameOriginPath) {
  struct Row {
    std::string text, next;
  };
  const Row rows[] = {
      {" \thttps://app.tivar.ir/x?y#z\n", "/x?y#z"},
      {"https://app.tivar.ir", "/"},
      {"https://app.tivar.ir?x=1", "/?x=1"},
      {"//a/b", "/a/b"},
      {"///x", "/x"},
      {"app/x", "/x"},
      {"", "/"},
      {"?q", "/?q"},
      {"#f", "/#f"},
      {"a://b://c/d", "/c/d"},
      {"https://app.tivar.ir//x", "/x"},
      {"//", "/"},
      {"\xE3\x80\x80/p\xE3\x80\x80", "/p"},  // ideographic space is trimmed too
      {"https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12", "/app/pelk?standalone=1&sv=2.4.0.12"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(normalize_next(row.text), row.next);
  }
}

TEST(NormalizeNextTest, APathThatABrowserCouldReadAsAnotherHostFallsBackToTheRoot) {
  struct Row {
    std::string text, next;
  };
  // Browsers read a backslash as a slash and drop tabs and line breaks, so such a path could turn
  // into "//outside.test". The whole path is then given up, not repaired. Decoding is repeated:
  // "%252F" becomes "%2F" and then "/", and "%%35C" becomes "%5C" and then a backslash.
  // Backslashes and encoded slashes further in are kept, as are incomplete escapes.
  const Row rows[] = {
      {"https://app.tivar.ir/\\outside.test/x", "/"},
      {"https://app.tivar.ir/\t/outside.test/x", "/"},
      {"https://app.tivar.ir/\r/outside.test/x", "/"},
      {"https://app.tivar.ir/\n/outside.test/x", "/"},
      {"https://app.tivar.ir/app/pe\tlk", "/"},  // tab, CR and LF anywhere
      {"/app?q=a\nb", "/"},
      {"https://app.tivar.ir//\\outside.test", "/"},
      // Percent-encoded, in either case, and encoded again.
      {"https://app.tivar.ir/%5Coutside.test/x", "/"},
      {"https://app.tivar.ir/%5coutside.test/x", "/"},
      {"https://app.tivar.ir/%2Foutside.test/x", "/"},
      {"https://app.tivar.ir/%2foutside.test/x", "/"},
      {"https://app.tivar.ir/%09/outside.test/x", "/"},
      {"https://app.tivar.ir/%0D/outside.test/x", "/"},
      {"https://app.tivar.ir/%0a/outside.test/x", "/"},
      {"https://app.tivar.ir/app?q=%09", "/"},
      {"https://app.tivar.ir/%252F/outside.test", "/"},
      {"https://app.tivar.ir/%25%35C/outside.test", "/"},
      {"https://app.tivar.ir/%%35C/outside.test", "/"},
      // Same-origin all the same: kept.
      {"https://app.tivar.ir/app\\pelk", "/app\\pelk"},
      {"https://app.tivar.ir/app%2Fpelk?x=%5C", "/app%2Fpelk?x=%5C"},
      {"https://app.tivar.ir/%/x", "/%/x"},
      {"https://app.tivar.ir/%2", "/%2"},
      {"https://app.tivar.ir/%25", "/%25"},
      {"//outside.test/x", "/outside.test/x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(normalize_next(row.text), row.next);
  }
}

TEST(SessionUrlTest, HandOffAddressOfTheDefaultStart) {
  // The ticket's blank becomes %20, not '+', and its slash is encoded too. The '?', '=' and '&'
  // inside next are encoded so that they stay part of that one parameter.
  EXPECT_EQ(session_url("T k/1", normalize_next(config::kDefaultStartUrl)),
            std::string(config::kAppOrigin) +
                "/api/sso/session?ticket=T%20k%2F1&next=%2Fapp%2Fpelk%3Fstandalone%3D1%26sv%3D2.4.0.12");
}

}  // namespace
}  // namespace tivar::signin
