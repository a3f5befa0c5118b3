/*
 * Checks the platform layer's text conversion, environment access and system values against direct
 * Win32 calls or fixed byte sequences. Text is UTF-8 on the platform side and UTF-16 on the
 * Windows side, so most checks cross that border in both directions.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "platform/env.hpp"
#include "platform/os_error.hpp"
#include "platform/temp_dir.hpp"
#include "platform/ui_language.hpp"
#include "platform/wide_text.hpp"

namespace tivar::platform {
namespace {

TEST(WideText, ConvertsBothWaysAndReplacesWhatIsIllFormed) {
  struct Row {
    std::wstring wide;
    std::string utf8;
  };
  // The fourth row needs a surrogate pair: D83D DE00 is one character, U+1F600, and must become
  // one four-byte sequence, not two of three bytes.
  const std::vector<Row> rows = {
      {L"", ""},
      {L"plain", "plain"},
      {L"\x067E\x0644\x06A9", "\xD9\xBE\xD9\x84\xDA\xA9"},
      {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {L"\x200C", "\xE2\x80\x8C"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.utf8);
    EXPECT_EQ(from_wide(r.wide), r.utf8);
    EXPECT_EQ(to_wide(r.utf8), r.wide);
    EXPECT_EQ(from_wide_strict(r.wide), r.utf8);
  }
  // An unpaired surrogate, high or low, at the end or inside.
  for (std::wstring lone : {std::wstring(L"a\xD800"), std::wstring(L"\xDC00z"), std::wstring(L"\xD800\xD800")}) {
    std::string replaced = from_wide(lone);
    // These three bytes are U+FFFD, the replacement character. The lenient form substitutes it,
    // the strict form fails, and the raw form must lose nothing.
    EXPECT_NE(replaced.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_FALSE(from_wide_strict(lone));
    EXPECT_EQ(to_wide(from_wide_raw(lone)), lone) << "raw strings come back unchanged";
  }
  // The literals are split because a hexadecimal escape would take the following "b" as another
  // digit. The cut-off sequence E2 82 becomes one replacement character, not one per byte.
  EXPECT_EQ(to_wide("a\xFF" "b\xE2\x82"), L"a\xFFFD" L"b\xFFFD");
}

TEST(Environment, SetReadAndRemoveWithNonAsciiValues) {
  const std::string name = "TIVAR_WIN_ENV_TEST";
  EXPECT_FALSE(env_raw(name));
  ASSERT_TRUE(env_set(name, "\xD9\xBE value"));
  EXPECT_EQ(env_raw(name), "\xD9\xBE value");
  wchar_t direct[64];
  // Reading past the wrapper proves that the value reached the process environment as proper
  // UTF-16.
  ASSERT_GT(GetEnvironmentVariableW(L"TIVAR_WIN_ENV_TEST", direct, 64), 0u);
  EXPECT_EQ(std::wstring(direct), L"\x067E value");
  // Empty and absent are different states, though GetEnvironmentVariableW returns 0 for both.
  ASSERT_TRUE(env_set(name, ""));
  EXPECT_EQ(env_raw(name), "");
  // Long enough to fail if the value were read through a small fixed buffer.
  std::string long_value(5000, 'x');
  ASSERT_TRUE(env_set(name, long_value));
  EXPECT_EQ(env_raw(name), long_value);
  ASSERT_TRUE(env_unset(name));
  EXPECT_FALSE(env_raw(name));
  EXPECT_TRUE(env_unset(name)) << "absent is success";
}

TEST(SystemValues, ClockTempDirLanguageAndErrorTexts) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  auto ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts 100-nanosecond ticks from 1601. Subtracting the ticks up to 1970 and dividing
  // by 10,000 gives Unix milliseconds; the minute of tolerance absorbs the delay between the two
  // readings.
  auto expected = (ticks - 116'444'736'000'000'000LL) / 10'000;
  EXPECT_NEAR(static_cast<double>(now_ms()), static_cast<double>(expected), 60'000.0);

  std::string tmp = temp_dir();
  // The shortest valid answer is a drive root such as "C:\", and the index below needs that
  // length.
  ASSERT_GE(tmp.size(), 3u);
  EXPECT_EQ(tmp[1], ':');
  EXPECT_EQ(tmp.back(), '\\');
  DWORD attributes = GetFileAttributesW(to_wide(tmp).c_str());
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);

  EXPECT_EQ(user_ui_langid(), GetUserDefaultUILanguage());

  EXPECT_THAT(os_error_text(ERROR_FILE_NOT_FOUND), ::testing::EndsWith(" (os error 2)"));
  // System messages usually end in a line break, which must be gone before the code is appended.
  // The double-space check below catches a blank left in its place.
  EXPECT_THAT(os_error_text(ERROR_FILE_NOT_FOUND), ::testing::Not(::testing::HasSubstr("\r")));
  std::string denied = os_error_text(ERROR_ACCESS_DENIED);
  EXPECT_THAT(denied, ::testing::EndsWith(" (os error 5)"));
  EXPECT_NE(denied.front(), ' ');
  EXPECT_THAT(denied, ::testing::Not(::testing::HasSubstr("  (os error")));
}

}  // namespace
}  // namespace tivar::platform
