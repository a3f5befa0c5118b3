#include "desktop-shell/shared-signin/src/url.hpp"

#include <gtest/gtest.h>

#include "tivar/config.hpp"

namespace tivar::signin {
namespace {

TEST(PercentEncodeTest, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Row {
    std::string text, encoded;
  };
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

TEST(SessionUrlTest, HandOffAddressOfTheDefaultStart) {
  EXPECT_EQ(session_url("T k/1", normalize_next(config::kDefaultStartUrl)),
            std::string(config::kAppOrigin) +
                "/api/sso/session?ticket=T%20k%2F1&next=%2Fapp%2Fpelk%3Fstandalone%3D1%26sv%3D2.4.0.12");
}

}  // namespace
}  // namespace tivar::signin
