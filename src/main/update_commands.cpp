#include "src/main/update_commands.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  auto data = take_data(call);
  if (!data) return fw::reply_error(call.reply, data.error());
  auto progress = update_chunk(**slot, std::move(*data));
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
