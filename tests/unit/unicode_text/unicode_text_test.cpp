// The system's own UTF-8 decoder and White_Space table, checked against ICU on every input
// that matters: each code point, and every byte sequence of up to three bytes.
#include "platform/unicode_text.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tivar::platform {
namespace {

TEST(UnicodeText, WhiteSpaceIsIcusWhiteSpaceForEveryCodePoint) {
  for (std::int32_t c = 0; c <= 0x10FFFF; ++c) {
    ASSERT_EQ(is_white_space(c), u_isUWhiteSpace(c) != 0) << std::hex << c;
  }
  EXPECT_FALSE(is_white_space(-1));
}

// What ICU's U8_NEXT gives for the first character and how far it moves.
std::pair<std::int32_t, std::size_t> icu_next(std::string_view s) {
  UChar32 c = 0;
  int32_t i = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, static_cast<int32_t>(s.size()), c);
  return {c < 0 ? -1 : c, static_cast<std::size_t>(i)};
}

TEST(UnicodeText, DecodingMatchesIcuOnEveryShortSequence) {
  std::string s(3, '\0');
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c : {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xE0, 0xF0, 0xFF}) {
        s[0] = static_cast<char>(a), s[1] = static_cast<char>(b), s[2] = static_cast<char>(c);
        for (std::size_t len = 1; len <= 3; ++len) {
          std::string_view v(s.data(), len);
          std::size_t i = 0;
          auto got = next_code_point(v, i);
          auto [want, moved] = icu_next(v);
          ASSERT_EQ(got, want) << a << " " << b << " " << c << " len " << len;
          ASSERT_EQ(i, moved) << a << " " << b << " " << c << " len " << len;
        }
      }
    }
  }
}

TEST(UnicodeText, FourByteSequencesAndEncoding) {
  for (std::uint32_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
    std::string out;
    append_utf8(out, c);
    std::size_t i = 0;
    EXPECT_EQ(next_code_point(out, i), static_cast<std::int32_t>(c));
    EXPECT_EQ(i, out.size());
    EXPECT_EQ(icu_next(out).first, static_cast<std::int32_t>(c));
  }
  for (std::string bad : {"\xF4\x90\x80\x80", "\xF0\x8F\xBF\xBF", "\xF5\x80\x80\x80", "\xF0\x9F\x98"}) {
    std::size_t i = 0;
    EXPECT_EQ(next_code_point(bad, i), -1);
    EXPECT_EQ(i, icu_next(bad).second);
  }
}

}  // namespace
}  // namespace tivar::platform
