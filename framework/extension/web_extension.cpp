// Web process side of the invoke bridge. Every main-frame document gets a native ipc
// function of its own on window-object-cleared, bound to a record of that document; a call
// carries the document's own URL and whether it is still its frame's current document,
// both from the engine. The page only supplies the command and its data.
//
// A document stops being current when its frame shows another global object (a newer
// document), or as soon as a load of the frame to another address has begun. The latter
// is WebKitWebPage::notify::uri, which fires when the provisional load starts: before the
// old document's pagehide, visibilitychange and unload handlers run (they run when the new
// document commits) and before any timer or promise callback it runs meanwhile. Its
// beforeunload handlers run earlier, while the navigation can still be called off; they
// call as the document they are. When such a load ends without a new document (a 204, a
// download, an address handed to the desktop) or brings one back from the back-forward
// cache, the UI process says so with the number we gave the load, and the document the
// frame shows is current again.
#include <webkit2/webkit-web-extension.h>
#include <webkitdom/webkitdom.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/internal/bridge_message.hpp"

namespace {

WebKitWebExtension* g_extension = nullptr;
std::string g_page_api;  // a JS function expression taking the native ipc function

struct Document {
  guint64 page_id = 0;
  WebKitFrame* frame = nullptr;
  // Weak, so that the record keeps nothing of the page alive: the record lives as long as
  // the ipc function, which lives in this very global.
  JSCWeakValue* global = nullptr;
  std::string url;
  // The page API's settle(id, ok, json), weak for the same reason; while the document is its
  // frame's newest one it is also held, so that a call finds it without making a wrapper.
  JSCWeakValue* settle = nullptr;
  JSCValue* settle_held = nullptr;
};

struct PageState {
  std::vector<Document*> documents;  // those whose ipc function is still alive
  bool load_begun = false;
  std::uint64_t load_number = 0;
};

std::unordered_map<guint64, PageState> g_pages;

// The URL of the page's main-frame document as the engine holds it, which no script can
// change. The DOM bindings are deprecated, but they are the one reader of it that runs no
// script, which matters inside a load notice.
std::string engine_document_url(WebKitWebPage* page) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitDOMDocument* document = webkit_web_page_get_dom_document(page);
  char* url = document ? webkit_dom_document_get_url(document) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  std::string out = url ? url : "";
  g_free(url);
  return out;
}

// "scheme://authority" as WebKit writes URLs; empty for URLs without an authority.
std::string_view origin_part(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  return url.substr(0, url.find_first_of("/?#", scheme_end + 3));
}

// Whether the document's frame shows it: the frame's script context now is `own`, the one
// the document's functions were made in (a context stands for one global object).
bool frame_shows(const Document& d, JSCContext* own) {
  JSCContext* now = webkit_frame_get_js_context_for_script_world(d.frame, webkit_script_world_get_default());
  const bool same = now == own;
  g_object_unref(now);
  return same;
}

Document* shown_document(PageState& p) {
  for (Document* d : p.documents) {
    JSCValue* global = jsc_weak_value_get_value(d->global);
    const bool shown = global && frame_shows(*d, jsc_value_get_context(global));
    if (global) g_object_unref(global);
    if (shown) return d;
  }
  return nullptr;
}

void let_go_of_settle(Document& d) { g_clear_object(&d.settle_held); }

// Called while the collector sweeps the ipc function: the weak value, a JSC handle, is let
// go once the sweep is over.
void document_free(gpointer data) {
  auto* d = static_cast<Document*>(data);
  if (auto it = g_pages.find(d->page_id); it != g_pages.end()) std::erase(it->second.documents, d);
  g_idle_add(
      [](gpointer p) -> gboolean {
        auto* gone = static_cast<Document*>(p);
        let_go_of_settle(*gone);
        g_object_unref(gone->global);
        if (gone->settle) g_object_unref(gone->settle);
        g_object_unref(gone->frame);
        delete gone;
        return G_SOURCE_REMOVE;
      },
      d);
}

// One call on its way: the settle function of the page API that made it, held until the
// answer is in, and the call's id there.
struct PendingCall {
  JSCValue* settle;
  double id;
};

void settle(const PendingCall& call, bool ok, const char* json) {
  JSCValue* r = jsc_value_function_call(call.settle, G_TYPE_DOUBLE, call.id, G_TYPE_BOOLEAN, ok, G_TYPE_STRING,
                                        json, G_TYPE_NONE);
  if (r) g_object_unref(r);
}

void fail(const PendingCall& call, const char* message) {
  settle(call, false, tivar::fw::bridge::json_string(message).c_str());
}

std::span<const std::uint8_t> bytes_of(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
  return {data, size};
}

std::span<const std::uint8_t> bytes_of(GVariant* bytestring) {
  gsize size = 0;
  const void* data = g_variant_get_fixed_array(bytestring, &size, 1);
  return {static_cast<const std::uint8_t*>(data), size};
}

void reply_received_cb(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    fail(*call, error ? error->message : "no reply");
    g_clear_error(&error);
  } else {
    GVariant* params = webkit_user_message_get_parameters(reply);
    std::optional<tivar::fw::bridge::ReplyFrame> frame;
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_BYTESTRING)) {
      frame = tivar::fw::bridge::decode_reply(bytes_of(params));
    }
    if (frame) {
      settle(*call, frame->ok, frame->json);
    } else {
      settle(*call, false, "null");
    }
    g_object_unref(reply);
  }
  g_object_unref(call->settle);
}

// The settle function for a call of `d`, held for the call.
JSCValue* hold_settle(const Document& d) {
  if (d.settle_held) return JSC_VALUE(g_object_ref(d.settle_held));
  return d.settle ? jsc_weak_value_get_value(d.settle) : nullptr;
}

// ipc(cmd, data, id): false when the call cannot be sent, and so will not be answered.
gboolean ipc_cb(JSCValue* cmd, JSCValue* data, double id, gpointer user) {
  auto* doc = static_cast<Document*>(user);
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, doc->page_id);
  auto state = g_pages.find(doc->page_id);
  if (!page || state == g_pages.end()) return FALSE;
  PendingCall call{hold_settle(*doc), id};
  if (!call.settle) return FALSE;
  // Every byte of the name and of the data, NUL bytes included.
  GBytes* name = jsc_value_to_string_as_bytes(cmd);
  GBytes* text = nullptr;
  tivar::fw::bridge::InvokeFrame frame;
  if (jsc_value_is_typed_array(data)) {
    gsize length = 0;
    frame.payload = {static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(data, &length)),
                     jsc_value_typed_array_get_size(data)};
    frame.raw_bytes = true;
  } else if (jsc_value_is_array_buffer(data)) {
    gsize size = 0;
    frame.payload = {static_cast<const std::uint8_t*>(jsc_value_array_buffer_get_data(data, &size)), size};
    frame.raw_bytes = true;
  } else {
    text = jsc_value_to_string_as_bytes(data);
    frame.payload = bytes_of(text);
  }
  auto command = bytes_of(name);
  frame.command = {reinterpret_cast<const char*>(command.data()), command.size()};
  frame.document_url = doc->url;
  frame.main_frame = webkit_frame_is_main_frame(doc->frame);
  // The call runs in the context of the document that made the ipc function.
  frame.current_document = !state->second.load_begun && frame_shows(*doc, jsc_value_get_context(cmd));
  const std::size_t size = tivar::fw::bridge::encoded_size(frame);
  auto* wire = static_cast<std::uint8_t*>(g_malloc(size));
  tivar::fw::bridge::encode_into(frame, {wire, size});
  g_bytes_unref(name);
  if (text) g_bytes_unref(text);
  GBytes* message = g_bytes_new_take(wire, size);
  GVariant* params = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, message, TRUE);
  g_bytes_unref(message);
  WebKitUserMessage* msg = webkit_user_message_new(tivar::fw::bridge::kInvokeMessage, params);
  webkit_web_page_send_message_to_view(page, msg, nullptr, reply_received_cb, new PendingCall(call));
  return TRUE;
}

void window_object_cleared_cb(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  // The page API belongs to the main frame of each web view: a frame inside the page, of
  // whatever origin, gets no invoke function of its own.
  if (!webkit_frame_is_main_frame(frame)) return;
  const guint64 page_id = webkit_web_page_get_id(page);
  PageState& state = g_pages[page_id];
  // The frame's new document, whichever load made it, is its current one.
  state.load_begun = false;
  for (Document* older : state.documents) let_go_of_settle(*older);
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* global = jsc_context_get_global_object(ctx);
  auto* doc = new Document{page_id, WEBKIT_FRAME(g_object_ref(frame)), jsc_weak_value_new(global),
                           engine_document_url(page)};
  g_object_unref(global);
  state.documents.push_back(doc);
  JSCValue* ipc = jsc_value_new_function(ctx, nullptr, G_CALLBACK(ipc_cb), doc, document_free, G_TYPE_BOOLEAN, 3,
                                         JSC_TYPE_VALUE, JSC_TYPE_VALUE, G_TYPE_DOUBLE);
  JSCValue* install = jsc_context_evaluate_with_source_uri(ctx, g_page_api.data(),
                                                           static_cast<gssize>(g_page_api.size()),
                                                           "tivar://page-api.js", 1);
  if (install && jsc_value_is_function(install)) {
    JSCValue* settle = jsc_value_function_call(install, JSC_TYPE_VALUE, ipc, G_TYPE_NONE);
    if (settle && jsc_value_is_function(settle)) {
      doc->settle = jsc_weak_value_new(settle);
      doc->settle_held = JSC_VALUE(g_object_ref(settle));
    }
    if (settle) g_object_unref(settle);
  }
  JSCException* exc = jsc_context_get_exception(ctx);
  if (exc) {
    g_warning("tivar page api: %s", jsc_exception_get_message(exc));
    jsc_context_clear_exception(ctx);
  }
  if (install) g_object_unref(install);
  g_object_unref(ipc);
  g_object_unref(ctx);
}

void uri_changed_cb(WebKitWebPage* page, GParamSpec*, gpointer) {
  auto it = g_pages.find(webkit_web_page_get_id(page));
  if (it == g_pages.end()) return;
  PageState& state = it->second;
  const char* uri = webkit_web_page_get_uri(page);
  const std::string now = uri ? uri : "";
  if (engine_document_url(page) == now) {
    // A same-document navigation (history.pushState, a fragment): the document's own URL
    // moves with it, within its origin.
    Document* d = shown_document(state);
    if (d && !origin_part(now).empty() && origin_part(now) == origin_part(d->url)) d->url = now;
    return;
  }
  state.load_begun = true;
  ++state.load_number;
  WebKitUserMessage* msg = webkit_user_message_new("tivar-load-begun", g_variant_new_uint64(state.load_number));
  webkit_web_page_send_message_to_view(page, msg, nullptr, nullptr, nullptr);
}

gboolean page_message_cb(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "tivar-load-settled") != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  auto it = g_pages.find(webkit_web_page_get_id(page));
  if (it != g_pages.end() && params && g_variant_is_of_type(params, G_VARIANT_TYPE_UINT64) &&
      g_variant_get_uint64(params) == it->second.load_number) {
    it->second.load_begun = false;
  }
  return TRUE;
}

void page_gone_cb(gpointer data, GObject*) {
  auto* id = static_cast<guint64*>(data);
  if (auto it = g_pages.find(*id); it != g_pages.end()) {
    for (Document* d : it->second.documents) let_go_of_settle(*d);
  }
  g_pages.erase(*id);
  delete id;
}

void page_created_cb(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  auto* id = new guint64(webkit_web_page_get_id(page));
  g_pages[*id];
  g_signal_connect(page, "notify::uri", G_CALLBACK(uri_changed_cb), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(page_message_cb), nullptr);
  g_object_weak_ref(G_OBJECT(page), page_gone_cb, id);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  g_extension = extension;
  if (user_data && g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE_STRING)) {
    g_page_api = g_variant_get_string(const_cast<GVariant*>(user_data), nullptr);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(page_created_cb), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(window_object_cleared_cb), nullptr);
}
