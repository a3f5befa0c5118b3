// Which addresses a web view shows itself and which go to the desktop's program.
#include <gtest/gtest.h>

#include <string>

#include "framework/internal/external_schemes.hpp"
#include "framework/window.hpp"

namespace {

// Runs bare scheme names, written without the colon, through the check that decides whether the
// web view shows them itself. "httpx" and the empty string are there to show that a whole name has
// to match, not a prefix.
TEST(ExternalSchemes, OnlyTheEnginesOwnSchemesStayInTheWebView) {
  const struct {
    std::string scheme;
    bool shown;
  } rows[] = {
      {"https", true},  {"http", true},     {"about", true},      {"data", true},
      {"blob", true},   {"file", true},     {"javascript", true}, {"resource", true},
      {tivar::fw::kAppScheme, true},
      {"mailto", false}, {"tel", false},    {"sms", false},       {"tivar-meet", false},
      {"httpx", false},  {"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.scheme);
    EXPECT_EQ(tivar::fw::web_view_shows_scheme(row.scheme), row.shown);
  }
}

}  // namespace
