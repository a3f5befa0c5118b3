#include "src/main/app_commands.hpp"

#include "platform/process.hpp"
#include "platform/url/url.hpp"
#include "src/main/start_url.hpp"

namespace tivar::shell {

void tivar_app_ready(fw::Call& call) { fw::reply_ok(call.reply, nullptr); }

void tivar_gate(fw::Call& call) {
  if (auto shown = fw::show(call.window); !shown) return fw::reply_error(call.reply, shown.error());
  fw::reply_ok(call.reply, nullptr);
}

void tivar_open_app_window(fw::Call& call) {
  auto address = fw::arg_string(call, "url");
  if (!address) return fw::reply_error(call.reply, address.error());
  const auto& start = default_start_address();
  if (!start) return fw::reply_error(call.reply, "tivar_open_app_window: " + start.error());
  auto parsed = url::parse(*address);
  if (!parsed) return fw::reply_error(call.reply, "bad address");
  if (!on_panel_host(*parsed, *start)) return fw::reply_error(call.reply, "foreign host refused");
  auto exe = platform::current_exe_path();
  if (!exe) return fw::reply_error(call.reply, exe.error());
  // The serialised form, not the page's text: the new instance sees a normalised address.
  auto started = platform::run_process({.program = *exe, .args = {url::href(*parsed)}, .wait = false});
  if (!started) return fw::reply_error(call.reply, started.error());
  fw::reply_ok(call.reply, nullptr);
}

}  // namespace tivar::shell
