#include "src/main/update_commands.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "framework/app.hpp"
#include "framework/events.hpp"
#include "src/main/updater.hpp"
#include "src/main/updater_install.hpp"

namespace tivar::shell {
namespace {

// Gives the installer a moment to take over before the shell goes away.
void quit_after_installer(fw::App app) {
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  if (fw::request_exit(app, 0)) return;
  fw::cleanup_before_exit(app);
  std::fflush(nullptr);
  std::_Exit(0);
}

void emit_update_progress(const fw::App& app, const UpdateProgress& p) {
  fw::emit_ordered(app, kUpdateProgressEvent, update_progress_payload(p));
}

// The text of {"data":"..."} as pages send it, where the string holds nothing but base64
// (so no escapes): read where it stands in the call. Nothing for any other text.
std::optional<std::string_view> plain_data(const fw::JsonText& args) {
  constexpr std::string_view kHead = R"({"data":")", kTail = R"("})";
  std::string_view text(reinterpret_cast<const char*>(args.text.data()), args.text.size());
  if (text.size() < kHead.size() + kTail.size() || !text.starts_with(kHead) || !text.ends_with(kTail)) {
    return std::nullopt;
  }
  text = text.substr(kHead.size(), text.size() - kHead.size() - kTail.size());
  const bool only_base64 = std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
  });
  return only_base64 ? std::optional(text) : std::nullopt;
}

// A piece may be hundreds of megabytes: its text is taken out of the call rather than
// copied. Whatever is not a string under "data" gets the framework reader's answer.
Result<std::string> take_data(fw::Call& call) {
  if (auto* args = std::get_if<nlohmann::json>(&call.payload); args && args->is_object()) {
    if (auto it = args->find("data"); it != args->end() && it->is_string()) {
      return std::move(it->get_ref<std::string&>());
    }
  }
  return fw::arg_string(call, "data");
}

}  // namespace

void tivar_update_begin(fw::Call& call) {
  auto slot = fw::arg_state<DownloadSlot>(call, "slot");
  if (!slot) return fw::reply_error(call.reply, slot.error());
  auto filename = fw::arg_string(call, "filename");
  if (!filename) return fw::reply_error(call.reply, filename.error());
  auto total = fw::arg_opt_u64(call, "total");
  if (!total) return fw::reply_error(call.reply, total.error());
  auto path = update_begin(**slot, *filename, total->value_or(0));
  if (!path) return fw::reply_error(call.reply, path.error());
  fw::reply_ok(call.reply, *path);
}

void tivar_update_chunk(fw::Call& call) {
  auto slot = fw::arg_state<DownloadSlot>(call, "slot");
  if (!slot) return fw::reply_error(call.reply, slot.error());
  const auto* raw = std::get_if<fw::JsonText>(&call.payload);
  std::optional<std::string_view> text = raw ? plain_data(*raw) : std::nullopt;
  std::string parsed_text;
  if (!text) {
    if (auto parsed = fw::parse_json_text(call); !parsed) return fw::reply_error(call.reply, parsed.error());
    auto data = take_data(call);
    if (!data) return fw::reply_error(call.reply, data.error());
    parsed_text = std::move(*data);
    text = parsed_text;
  }
  auto progress = update_chunk(**slot, *text);
  if (!progress) return fw::reply_error(call.reply, progress.error());
  emit_update_progress(call.app, *progress);
  fw::reply_ok(call.reply, progress->received);
}

void tivar_update_install(fw::Call& call) {
  auto slot = fw::arg_state<DownloadSlot>(call, "slot");
  if (!slot) return fw::reply_error(call.reply, slot.error());
  auto path = update_install(**slot);
  if (!path) return fw::reply_error(call.reply, path.error());
  try {
    std::thread(quit_after_installer, call.app).detach();
  } catch (const std::system_error&) {
    // The installer already runs and must not meet a shell that stays open.
    fw::request_exit(call.app, 0);
  }
  fw::reply_ok(call.reply, *path);
}

}  // namespace tivar::shell
