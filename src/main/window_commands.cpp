/*
 * Serves two page commands by pairing a body that returns a Status with one shared reply step, so
 * a call is answered once whichever branch ended it. The bodies read their arguments before they
 * touch a window, so one that cannot be read rejects the call with nothing changed. One command
 * acts on the window the call came from. The other holds the address to the start address's host,
 * then raises the window that already has the label or builds a new one. Small helpers without
 * state turn what the page sent into bounded sizes and a plain label.
 */
#include "src/main/window_commands.hpp"

#include <algorithm>

#include "framework/window.hpp"
#include "platform/url/url.hpp"
#include "src/main/page_init_script.hpp"
#include "src/main/script_literal.hpp"
#include "src/main/start_url.hpp"

namespace tivar::shell {
namespace {

constexpr std::string_view kDefaultLabel = "tivar-game";
constexpr std::size_t kMaxLabel = 48;

// The ranges are spelled out because isalnum depends on the locale. The unsigned parameter puts
// bytes from 0x80 up above every range, so they are refused.
bool label_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

Status<> window_ctl_body(const fw::Call& call) {
  auto op_text = fw::arg_string(call, "op");
  if (!op_text) return err(op_text.error());
  auto width = fw::arg_opt_number(call, "width");
  if (!width) return err(width.error());
  auto height = fw::arg_opt_number(call, "height");
  if (!height) return err(height.error());

  // The sizes are read before the op, so a width that cannot be read fails even a close, which has
  // no use for it.
  auto op = parse_window_op(*op_text);
  if (!op) return err("tivar_window_ctl: unknown op");
  const fw::Window& w = call.window;
  switch (*op) {
    case WindowOp::size: {
      // A full-screen or maximised window would ignore the new size; failures here only
      // mean the window was in neither state.
      (void)fw::set_fullscreen(w, false);
      (void)fw::unmaximize(w);
      // With no sizes given the window becomes 1280 by 800; a width of 100 is raised to 320 and a
      // height of 9000 lowered to 4320.
      auto sized = fw::set_inner_size(w, clamp_window_size(*width, 1280, 320, 7680),
                                      clamp_window_size(*height, 800, 240, 4320));
      // Only the resize decides the outcome. Centring follows it because the centred position
      // depends on the new size.
      if (!sized) return sized;
      (void)fw::center(w);
      return ok_status();
    }
    case WindowOp::close: return fw::close(w);
    case WindowOp::front:
      (void)fw::show(w);
      // Showing comes first, since a hidden window cannot take the focus; only the focus result
      // reaches the page.
      return fw::focus(w);
    case WindowOp::framed: return fw::set_decorations(w, true);
    case WindowOp::frameless: return fw::set_decorations(w, false);
    case WindowOp::maximize: return fw::maximize(w);
    case WindowOp::fullscreen: return fw::set_fullscreen(w, true);
  }
  return ok_status();
}

Status<> open_window_body(const fw::Call& call) {
  auto address = fw::arg_string(call, "url");
  if (!address) return err(address.error());
  auto width = fw::arg_opt_number(call, "width");
  if (!width) return err(width.error());
  auto height = fw::arg_opt_number(call, "height");
  if (!height) return err(height.error());
  auto label_arg = fw::arg_opt_string(call, "label");
  if (!label_arg) return err(label_arg.error());
  auto title_arg = fw::arg_opt_string(call, "title");
  if (!title_arg) return err(title_arg.error());

  const auto& panel = default_start_address();
  if (!panel) return err("tivar_open_window: " + panel.error());
  auto parsed = url::parse(*address);
  if (!parsed) return err("tivar_open_window: bad address");
  // The test reads the parsed address, and the new window is given the serialised form of that
  // same value, so what was tested is what loads. It precedes the label lookup, so a foreign
  // address fails even when the label names an open window.
  if (!on_panel_host(*parsed, *panel)) return err("tivar_open_window: foreign host refused");

  // Cleaned before the lookup, so "a b" and "ab" mean the same window, and calls without a label
  // share one.
  std::string label = sanitize_window_label(*label_arg);
  if (auto open = fw::get_window(call.app, label)) {
    // An open window keeps its page, size and title; it only comes to the front.
    (void)fw::show(*open);
    (void)fw::focus(*open);
    return ok_status();
  }

  auto prefix = extra_window_prefix();
  if (!prefix) return err(prefix.error());
  // The prefix stands first in the joined script, so its variable is set before the page script
  // runs. The minimums, 480 by 360, are larger than the size operation's.
  auto built = fw::build_window(call.app, fw::WindowSettings{
                                              .label = label,
                                              .location = fw::ExternalUrl{url::href(*parsed)},
                                              .title = default_window_title(*title_arg),
                                              .width = clamp_window_size(*width, 1280, 480, 7680),
                                              .height = clamp_window_size(*height, 800, 360, 4320),
                                              .focused = true,
                                              .webview_focused = true,
                                              .init_script = *prefix + std::string(page_init_script()),
                                          });
  if (!built) return err(built.error());
  (void)fw::focus(*built);
  return ok_status();
}

void reply(const fw::Call& call, const Status<>& outcome) {
  if (outcome) {
    fw::reply_ok(call.reply, nullptr);
  } else {
    fw::reply_error(call.reply, outcome.error());
  }
}

}  // namespace

// A new operation needs a name here and a case in window_ctl_body: without the name the page gets
// "unknown op", without the case the call reports success and does nothing.
std::optional<WindowOp> parse_window_op(std::string_view op) {
  if (op == "size") return WindowOp::size;
  if (op == "close") return WindowOp::close;
  if (op == "front") return WindowOp::front;
  if (op == "framed") return WindowOp::framed;
  if (op == "frameless") return WindowOp::frameless;
  if (op == "maximize") return WindowOp::maximize;
  if (op == "fullscreen") return WindowOp::fullscreen;
  return std::nullopt;
}

// std::clamp needs min <= max, which the callers' constants keep. The fallback is clamped as well.
double clamp_window_size(std::optional<double> given, double fallback, double min, double max) {
  return std::clamp(given.value_or(fallback), min, max);
}

std::string sanitize_window_label(const std::optional<std::string>& label) {
  std::string kept;
  // Every kept character is ASCII, and no byte of a multi-byte UTF-8 sequence is, so a walk
  // over bytes keeps exactly what a walk over characters would.
  for (unsigned char c : label.value_or(std::string(kDefaultLabel))) {
    // The limit counts kept characters, not read ones: sixty spaces and then "abc" still give
    // "abc".
    if (kept.size() == kMaxLabel) break;
    if (label_char(c)) kept.push_back(static_cast<char>(c));
  }
  return kept.empty() ? std::string(kDefaultLabel) : kept;
}

std::string default_window_title(const std::optional<std::string>& title) {
  return title.value_or("\u062A\u06CC\u0648\u0627\u0631");  // "تیوار"
}

Result<std::string> extra_window_prefix() {
  const auto& panel = default_start_address();
  if (!panel) return err("tivar_open_window: " + panel.error());
  // The closing semicolon and line break keep the script appended after this a statement of its
  // own.
  return "window.__TV_PANEL_URL=" + script_string_literal(url::href(*panel)) + ";\n";
}

void tivar_window_ctl(fw::Call& call) { reply(call, window_ctl_body(call)); }

void tivar_open_window(fw::Call& call) { reply(call, open_window_body(call)); }

}  // namespace tivar::shell
