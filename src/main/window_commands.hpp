// The window commands: one operation on the calling window, and extra windows on panel
// addresses. Both run as tasks (the dispatch sees to it); the framework carries each window
// operation to the loop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/invoke.hpp"
#include "platform/result.hpp"

namespace tivar::shell {

enum class WindowOp { size, close, front, framed, frameless, maximize, fullscreen };

// The whole text, byte for byte: no case folding, no trimming.
std::optional<WindowOp> parse_window_op(std::string_view op);

// A given size, else the default, then clamped to [min, max]; fractions pass unchanged.
double clamp_window_size(std::optional<double> given, double fallback, double min, double max);

// ASCII letters, digits, "_" and "-" of the label, at most 48 of them; "tivar-game" when
// the label is absent or keeps nothing.
std::string sanitize_window_label(const std::optional<std::string>& label);

// The page's title unchanged (even empty), else the platform's name.
std::string default_window_title(const std::optional<std::string>& title);

// What an extra window runs before the page initialisation script: the default start
// address, in its parsed and serialised form, as `__TV_PANEL_URL`. Fails when that
// address does not parse.
Result<std::string> extra_window_prefix();

void tivar_window_ctl(fw::Call& call);
void tivar_open_window(fw::Call& call);

}  // namespace tivar::shell
