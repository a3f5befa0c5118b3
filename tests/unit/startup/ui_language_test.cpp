/*
 * Checks the mapping from a locale name to a 16-bit language identifier, first through a table of
 * names, then through the environment variables that supply the name. The second test changes the
 * process environment and ends with its three variables unset, not restored.
 */
#include "platform/ui_language.hpp"

#include <gtest/gtest.h>

#include "platform/env.hpp"

namespace tivar::platform {
namespace {

TEST(LangidFromLocale, MapsLanguageAndRegion) {
  struct Row {
    const char* locale;
    std::uint16_t want;
  };
  // Encoding and @ suffixes leave the result alone, and C, POSIX, an empty name and the unknown
  // xx_YY share en_US's 0x0409.
  const Row rows[] = {
      {"fa_IR.UTF-8", 0x0429}, {"fa", 0x0429},       {"prs_AF.UTF-8", 0x048C}, {"en_US.UTF-8", 0x0409},
      {"en_GB.UTF-8", 0x0809}, {"ar_SA.UTF-8", 0x0401}, {"de_DE@euro", 0x0407}, {"C", 0x0409},
      {"POSIX", 0x0409},       {"", 0x0409},          {"xx_YY", 0x0409},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.locale);
    EXPECT_EQ(langid_from_locale(r.locale), r.want);
  }
}

TEST(UserUiLangid, TakesTheFirstNonEmptyOfLcAllLcMessagesLang) {
  ASSERT_TRUE(env_set("LC_ALL", ""));
  ASSERT_TRUE(env_unset("LC_MESSAGES"));
  ASSERT_TRUE(env_set("LANG", "fa_IR.UTF-8"));
  EXPECT_EQ(user_ui_langid(), 0x0429);
  // LANG still holds fa_IR here, so 0x0C01 proves that LC_MESSAGES goes before it.
  ASSERT_TRUE(env_set("LC_MESSAGES", "ar_EG.UTF-8"));
  EXPECT_EQ(user_ui_langid(), 0x0C01);
  ASSERT_TRUE(env_unset("LANG"));
  ASSERT_TRUE(env_unset("LC_MESSAGES"));
  ASSERT_TRUE(env_unset("LC_ALL"));
  EXPECT_EQ(user_ui_langid(), 0x0409);
}

}  // namespace
}  // namespace tivar::platform
