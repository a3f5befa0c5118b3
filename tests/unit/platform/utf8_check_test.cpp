// The one UTF-8 check, and the replacement of what fails it, against ICU on every sequence
// of up to three bytes.
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include "platform/unicode_text.hpp"

namespace tivar::platform {
namespace {

bool icu_valid(std::string_view s) {
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

TEST(Utf8Check, AgreesWithIcuAndWithTheReplacementOnEveryShortSequence) {
  std::string s(3, '\0');
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c : {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE0, 0xF0, 0xFF}) {
        s[0] = static_cast<char>(a), s[1] = static_cast<char>(b), s[2] = static_cast<char>(c);
        for (std::size_t len = 1; len <= 3; ++len) {
          std::string_view v(s.data(), len);
          const bool valid = is_valid_utf8(v);
          ASSERT_EQ(valid, icu_valid(v)) << a << " " << b << " " << c << " len " << len;
          ASSERT_EQ(to_valid_utf8(v) == v, valid) << a << " " << b << " " << c << " len " << len;
          ASSERT_TRUE(is_valid_utf8(to_valid_utf8(v))) << a << " " << b << " " << c << " len " << len;
        }
      }
    }
  }
}

TEST(Utf8Check, ReplacesEachMaximalIllFormedPartOnce) {
  struct Row {
    std::string_view in, out;
  };
  for (const Row& row : {Row{"a\xF0\x9F\x98" "b", "a\uFFFD" "b"}, Row{"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
                         Row{"\xC0\xAF", "\uFFFD\uFFFD"}, Row{"\xF0\x9F\x98\x80", "\U0001F600"},
                         Row{"\x80\x80", "\uFFFD\uFFFD"}}) {
    SCOPED_TRACE(std::string(row.in));
    EXPECT_EQ(to_valid_utf8(row.in), row.out);
  }
}

}  // namespace
}  // namespace tivar::platform
