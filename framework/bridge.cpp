// UI side of the invoke bridge: a call arrives as a WebKitUserMessage from the web process
// extension (bridge_message.hpp) with the calling document's own URL and whether it was
// still its frame's current document; the web view it arrived on names the window.
#include "framework/internal/bridge.hpp"

#include <nlohmann/json.hpp>

#include "framework/internal/app_state.hpp"
#include "framework/internal/bridge_message.hpp"
#include "framework/internal/caller.hpp"
#include "framework/internal/core_commands.hpp"
#include "framework/internal/events_internal.hpp"
#include "framework/internal/invoke_internal.hpp"
#include "framework/internal/manifest_glue.hpp"
#include "framework/internal/window_internal.hpp"
#include "framework/invoke.hpp"
#include "framework/payload.hpp"
#include "manifest/access_check.hpp"

namespace tivar::fw {

namespace {

// One per web view, owned by it.
struct BridgeState {
  std::weak_ptr<AppState> app;
  unsigned long long window_id = 0;
  // A main-frame load has started and has neither committed a document nor ended. The
  // extension's messages and the engine's load notices reach us in order over one
  // connection, so a call that arrives meanwhile was made after the load began.
  bool load_pending = false;
  // The extension's number for the last load it saw begin, handed back when loads settle.
  std::uint64_t load_begun = 0;
  // The last caller's address as the access check reads it: reading it is most of the
  // check's work, and a web view's calls come from one document after another.
  std::string caller_url;
  manifest::CallerPage caller;
};

void bridge_state_free(gpointer data) { delete static_cast<BridgeState*>(data); }

void delete_string(gpointer data) { delete static_cast<std::string*>(data); }

// Answers on the loop thread, whichever thread the reply comes from.
ReplySink user_message_sink(const App& app, WebKitUserMessage* message) {
  g_object_ref(message);
  std::weak_ptr<AppState> weak = app.s;
  return [weak, message](bool ok, std::string json) {
    auto send = [message, ok, json = std::move(json)]() mutable {
      // The bytes with the string's NUL after them, which the web process passes on as text.
      auto* wire = new std::string(bridge::encode_reply(ok, std::move(json)));
      GBytes* bytes = g_bytes_new_with_free_func(wire->data(), wire->size() + 1, delete_string, wire);
      GVariant* body = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
      g_bytes_unref(bytes);
      webkit_user_message_send_reply(message, webkit_user_message_new(bridge::kReplyMessage, body));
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

using manifest::acl_refusal;

void receive_invoke(BridgeState& state, const App& app, WebKitWebView* view, WebKitUserMessage* message) {
  GVariant* params = webkit_user_message_get_parameters(message);
  std::span<const std::uint8_t> bytes;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const void* data = g_variant_get_fixed_array(params, &size, 1);
    bytes = {static_cast<const std::uint8_t*>(data), size};
  }
  auto frame = bridge::decode(bytes);
  Call call;
  if (frame) call.command = frame->command;
  call.reply = make_reply(call.command, user_message_sink(app, message));
  if (!frame) return reply_error(call.reply, "malformed invoke message");

  WindowRec* rec = find_window(*app.s, state.window_id);
  if (!rec || rec->web.view != view) return reply_error(call.reply, "the calling web view belongs to no window");
  call.app = app;
  call.window = window_handle(app, *rec);
  call.webview_label = rec->label;
  call.document_url = frame->document_url;
  call.main_frame = frame->main_frame;
  // A document that its frame has left, or is leaving, calls as nobody.
  if (!frame->current_document || state.load_pending) return reply_error(call.reply, acl_refusal(call.command));
  if (call.document_url != state.caller_url) {
    state.caller = caller_page(call.document_url);
    state.caller_url = call.document_url;
  }
  if (auto access = check_caller(call, state.caller); !access.allowed) {
    return reply_error(call.reply, std::move(access.refusal));
  }

  if (frame->raw_bytes) {
    call.payload = Bytes(frame->payload.begin(), frame->payload.end());
  } else if (app.s->reads_json_text && !call.command.starts_with("plugin:") && app.s->reads_json_text(call.command)) {
    call.payload = JsonText{frame->payload};
  } else {
    auto args = parse_arguments(call.command, frame->payload);
    if (!args) return reply_error(call.reply, args.error());
    call.payload = std::move(*args);
  }
  run_call(call);
}

gboolean user_message_received_cb(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto* state = static_cast<BridgeState*>(data);
  const char* name = webkit_user_message_get_name(message);
  if (g_strcmp0(name, "tivar-load-begun") == 0) {
    GVariant* params = webkit_user_message_get_parameters(message);
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_UINT64)) state->load_begun = g_variant_get_uint64(params);
    return TRUE;
  }
  if (g_strcmp0(name, bridge::kInvokeMessage) != 0) return FALSE;
  auto s = state->app.lock();
  if (!s) return FALSE;
  receive_invoke(*state, App{s}, view, message);
  return TRUE;
}

// Tells the extension that the load it numbered has settled, so that the document the frame
// now shows, a new one or the old one kept, may call again.
void send_load_settled(WebKitWebView* view, const BridgeState& state) {
  if (!state.load_begun) return;
  WebKitUserMessage* msg = webkit_user_message_new("tivar-load-settled", g_variant_new_uint64(state.load_begun));
  webkit_web_view_send_message_to_page(view, msg, nullptr, nullptr, nullptr);
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<BridgeState*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      state->load_pending = true;
      break;
    case WEBKIT_LOAD_COMMITTED:
      state->load_pending = false;
      // A new document in the main frame: the old one's event listeners are gone with it.
      if (auto s = state->app.lock()) forget_page_listeners(*s, state->window_id);
      send_load_settled(view, *state);
      break;
    case WEBKIT_LOAD_FINISHED:
      if (state->load_pending) {  // ended without a new document
        state->load_pending = false;
        send_load_settled(view, *state);
      }
      break;
    default:
      break;
  }
}

}  // namespace

manifest::AccessDecision check_caller(const Call& call, const manifest::CallerPage& page) {
  // Only the main frame holds the page API; a call from any other frame is no page's call.
  if (!call.main_frame) return manifest::AccessDecision::refuse(acl_refusal(call.command));
  AppState& s = *call.app.s;
  return manifest::check_call(manifest_access(*s.manifest), call.command, page, call.window.label,
                              call.webview_label);
}

void run_call(Call& call) {
  AppState& s = *call.app.s;
  bool handled = false;
  if (call.command.rfind("plugin:", 0) == 0) {
    handled = run_core_command(call);
  } else if (s.invoke_handler) {
    handled = s.invoke_handler(call);
  }
  if (!handled) reply_error(call.reply, "Command " + call.command + " not found");
}

void connect_bridge(const App& app, WindowRec& rec) {
  auto* state = new BridgeState{app.s, rec.id};
  g_object_set_data_full(G_OBJECT(rec.web.view), "tivar-bridge", state, bridge_state_free);
  g_signal_connect(rec.web.view, "user-message-received", G_CALLBACK(user_message_received_cb), state);
  g_signal_connect(rec.web.view, "load-changed", G_CALLBACK(load_changed_cb), state);
}

}  // namespace tivar::fw
