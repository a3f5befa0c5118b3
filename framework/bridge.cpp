// UI side of the invoke bridge: a call arrives as a WebKitUserMessage from the web process
// extension, carrying the calling frame's URI; the web view it arrived on names the window.
#include <nlohmann/json.hpp>

#include "framework/app_state.hpp"
#include "framework/caller.hpp"
#include "framework/invoke.hpp"
#include "framework/manifest_glue.hpp"
#include "framework/reply.hpp"
#include "manifest/access_check.hpp"

namespace tivar::fw {

namespace {

struct BridgeCtx {
  std::weak_ptr<AppState> app;
  unsigned long long window_id;
};

void bridge_ctx_free(gpointer data, GClosure*) { delete static_cast<BridgeCtx*>(data); }

// Answers on the loop thread, whichever thread the reply comes from.
ReplySink user_message_sink(const App& app, WebKitUserMessage* message) {
  g_object_ref(message);
  std::weak_ptr<AppState> weak = app.s;
  return [weak, message](bool ok, std::string json) {
    auto send = [message, ok, json = std::move(json)]() {
      WebKitUserMessage* reply =
          webkit_user_message_new("tivar-reply", g_variant_new("(bs)", ok, json.c_str()));
      webkit_user_message_send_reply(message, reply);
      g_object_unref(message);
    };
    auto s = weak.lock();
    if (s && on_loop_thread()) {
      send();
    } else if (!s || !run_on_loop(App{s}, send)) {
      // The loop is gone: nobody is left to read the answer.
      g_object_unref(message);
    }
  };
}

gboolean user_message_received_cb(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* ctx = static_cast<BridgeCtx*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), "tivar-invoke") != 0) return FALSE;
  auto s = ctx->app.lock();
  if (!s) return FALSE;
  App app{s};

  GVariant* params = webkit_user_message_get_parameters(message);
  Reply reply;
  Call call;
  const char* cmd = "";
  const char* frame_uri = "";
  gboolean is_main = FALSE;
  gboolean is_bytes = FALSE;
  GVariant* data_v = nullptr;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(ssbbay)"))) {
    g_variant_get(params, "(&s&sbb@ay)", &cmd, &frame_uri, &is_main, &is_bytes, &data_v);
  }
  call.command = cmd;
  call.reply = make_reply(call.command, user_message_sink(app, message));
  if (!data_v) {
    reply_error(call.reply, "malformed invoke message");
    return TRUE;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data_v, &size, 1));
  if (is_bytes) {
    call.payload = Bytes(bytes, bytes + size);
  } else {
    auto parsed = nlohmann::json::parse(bytes, bytes + size, nullptr, false);
    if (parsed.is_discarded()) {
      g_variant_unref(data_v);
      reply_error(call.reply, "invalid args for command `" + call.command + "`: the payload is not JSON");
      return TRUE;
    }
    call.payload = std::move(parsed);
  }
  g_variant_unref(data_v);

  WindowRec* rec = find_window(*s, ctx->window_id);
  if (!rec || rec->web.view != view) {
    reply_error(call.reply, "the calling web view belongs to no window");
    return TRUE;
  }
  call.app = app;
  call.window = window_handle(app, *rec);
  call.webview_label = rec->label;
  call.frame_url = frame_uri;
  call.main_frame = is_main;
  dispatch_call(call);
  return TRUE;
}

// A new document in the main frame: the old one's event listeners are gone with it.
void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* ctx = static_cast<BridgeCtx*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (auto s = ctx->app.lock()) forget_page_listeners(*s, ctx->window_id);
}

}  // namespace

void dispatch_call(Call& call) {
  AppState& s = *call.app.s;
  // Only the main frame holds the page API; a call from any other frame is no page's call.
  if (!call.main_frame) {
    reply_error(call.reply, "Command " + call.command + " not allowed by ACL");
    return;
  }
  manifest::CallerPage page = caller_page(call.frame_url);
  if (auto refusal = manifest::check_call(manifest_access(*s.manifest), call.command, page, call.window.label,
                                          call.webview_label)) {
    reply_error(call.reply, *refusal);
    return;
  }
  bool handled = false;
  if (call.command.rfind("plugin:", 0) == 0) {
    handled = run_core_command(call);
  } else if (s.invoke_handler) {
    handled = s.invoke_handler(call);
  }
  if (!handled) reply_error(call.reply, "Command " + call.command + " not found");
}

void connect_bridge(const App& app, WindowRec& rec) {
  g_signal_connect_data(rec.web.view, "user-message-received", G_CALLBACK(user_message_received_cb),
                        new BridgeCtx{app.s, rec.id}, bridge_ctx_free, GConnectFlags{});
  g_signal_connect_data(rec.web.view, "load-changed", G_CALLBACK(load_changed_cb),
                        new BridgeCtx{app.s, rec.id}, bridge_ctx_free, GConnectFlags{});
}

}  // namespace tivar::fw
