/*
 * Pins down the small functions behind the window commands: reading an operation name, clamping a
 * size, cleaning a label, choosing a title and building the script prefix for an extra window. The
 * inputs and nearly all expected results are literals written here, so a change of behaviour shows
 * up as a changed row. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/main/script_literal.hpp"
#include "src/main/window_commands.hpp"
#include "tivar/config.hpp"

namespace {

using tivar::shell::WindowOp;

TEST(WindowOp, AcceptsOnlyTheExactNames) {
  // The NUL row gives its length, 5, because a string built from the bare literal would stop at
  // the NUL and become the accepted "size".
  const struct {
    std::string text;
    std::optional<WindowOp> op;
  } cases[] = {
      {"size", WindowOp::size},
      {"close", WindowOp::close},
      {"front", WindowOp::front},
      {"framed", WindowOp::framed},
      {"frameless", WindowOp::frameless},
      {"maximize", WindowOp::maximize},
      {"fullscreen", WindowOp::fullscreen},
      {"Size", std::nullopt},
      {" size", std::nullopt},
      {"size ", std::nullopt},
      {std::string("size\0", 5), std::nullopt},
      {"", std::nullopt},
      {"maximise", std::nullopt},
      {"full", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("op \"" + c.text + "\"");
    EXPECT_EQ(tivar::shell::parse_window_op(c.text), c.op);
  }
}

TEST(WindowSize, DefaultsThenClampsAndKeepsFractions) {
  using tivar::shell::clamp_window_size;
  // The arguments are the wanted size, the default, the minimum and the maximum; only an absent
  // size takes the default.
  EXPECT_EQ(clamp_window_size(std::nullopt, 1280, 320, 7680), 1280);
  EXPECT_EQ(clamp_window_size(100, 1280, 320, 7680), 320);
  EXPECT_EQ(clamp_window_size(100000, 800, 240, 4320), 4320);
  EXPECT_EQ(clamp_window_size(1000.5, 1280, 320, 7680), 1000.5);
  // Zero counts as a given size, so it is raised to the minimum 480 instead of becoming the
  // default 1280.
  EXPECT_EQ(clamp_window_size(0, 1280, 480, 7680), 480);
  EXPECT_EQ(clamp_window_size(-5, 800, 360, 4320), 360);
  EXPECT_EQ(clamp_window_size(320, 1280, 320, 7680), 320);  // the bounds are inclusive
  EXPECT_EQ(clamp_window_size(7680, 1280, 320, 7680), 7680);
}

TEST(WindowLabel, KeepsAsciiWordCharactersUpToFortyEight) {
  const std::string letters60(60, 'a');
  // Characters are dropped before the length is cut: after 47 b's the two accented letters use up
  // no room, so "c" still fits as the 48th and "d" does not. A label with nothing left gets the
  // fallback name.
  const struct {
    std::optional<std::string> label;
    std::string want;
  } cases[] = {
      {std::nullopt, "tivar-game"},
      {"", "tivar-game"},
      {" .,/:;!?", "tivar-game"},
      {"\u0628\u0627\u0632\u06CC", "tivar-game"},  // Persian letters only
      {"my game. v2 /x", "mygamev2x"},
      {"private-1", "private-1"},
      {"tivar-battle-Room_7", "tivar-battle-Room_7"},
      {"main", "main"},
      {"priv\u00E9e-\u0661", "prive-"},  // a Latin letter with accent and an Arabic digit are dropped
      {letters60, std::string(48, 'a')},
      {std::string(47, 'b') + "\u00E9\u00E9cd", std::string(47, 'b') + "c"},
      {std::string("ab\0cd", 5), "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("label \"" + c.label.value_or("<absent>") + "\"");
    EXPECT_EQ(tivar::shell::sanitize_window_label(c.label), c.want);
  }
}

TEST(WindowTitle, IsThePagesTitleEvenEmptyElseThePlatformsName) {
  EXPECT_EQ(tivar::shell::default_window_title(std::nullopt), "\u062A\u06CC\u0648\u0627\u0631");
  EXPECT_EQ(tivar::shell::default_window_title(""), "");
  EXPECT_EQ(tivar::shell::default_window_title(" Game  "), " Game  ");
}

TEST(ExtraWindowPrefix, SetsOnlyThePanelAddressAsAQuotedLiteral) {
  auto prefix = tivar::shell::extra_window_prefix();
  ASSERT_TRUE(prefix) << prefix.error();
  const std::string start = tivar::config::kDefaultStartUrl;
  EXPECT_EQ(*prefix, "window.__TV_PANEL_URL=" + tivar::shell::script_string_literal(start) + ";\n");
  // Spells the quotes out, so it also requires that the start address holds nothing the literal
  // would have to escape.
  EXPECT_EQ(*prefix, "window.__TV_PANEL_URL=\"" + start + "\";\n");
}

}  // namespace
