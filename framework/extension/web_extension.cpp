// Web process side of the invoke bridge. On window-object-cleared it sees every frame, so it
// can tell the UI process which frame called, from the engine's own knowledge; the page only
// supplies the command and its data.
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

WebKitWebExtension* g_extension = nullptr;
std::string g_page_api;  // a JS function expression taking the native ipc function

struct FrameRef {
  WebKitFrame* frame;
  guint64 page_id;
};

void frame_ref_free(gpointer data) {
  auto* ref = static_cast<FrameRef*>(data);
  g_object_unref(ref->frame);
  delete ref;
}

struct PendingCall {
  JSCValue* resolve;
  JSCValue* reject;
};

void settle(JSCValue* fn, JSCValue* value) {
  JSCValue* r = jsc_value_function_call(fn, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  if (r) g_object_unref(r);
}

void reply_received_cb(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingCall*>(data);
  JSCContext* ctx = jsc_value_get_context(pending->resolve);
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  if (!reply) {
    JSCValue* text = jsc_value_new_string(ctx, error ? error->message : "no reply");
    settle(pending->reject, text);
    g_object_unref(text);
    g_clear_error(&error);
  } else {
    GVariant* params = webkit_user_message_get_parameters(reply);
    gboolean ok = FALSE;
    const char* json = "null";
    if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(bs)"))) {
      g_variant_get(params, "(b&s)", &ok, &json);
    }
    JSCValue* value = jsc_value_new_from_json(ctx, json);
    if (!value) value = jsc_value_new_null(ctx);
    settle(ok ? pending->resolve : pending->reject, value);
    g_object_unref(value);
    g_object_unref(reply);
  }
  g_object_unref(pending->resolve);
  g_object_unref(pending->reject);
  delete pending;
}

void reject_now(JSCValue* reject, const char* message) {
  JSCValue* text = jsc_value_new_string(jsc_value_get_context(reject), message);
  settle(reject, text);
  g_object_unref(text);
}

// ipc(cmd, data, resolve, reject)
void ipc_cb(const char* cmd, JSCValue* data, JSCValue* resolve, JSCValue* reject, gpointer user) {
  auto* ref = static_cast<FrameRef*>(user);
  if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  WebKitWebPage* page = webkit_web_extension_get_page(g_extension, ref->page_id);
  const char* uri = webkit_frame_get_uri(ref->frame);
  if (!page || !cmd) {
    reject_now(reject, "the calling page is gone");
    return;
  }
  gboolean is_bytes = FALSE;
  GBytes* bytes = nullptr;
  if (jsc_value_is_typed_array(data)) {
    gsize size = jsc_value_typed_array_get_size(data);
    gsize length = 0;
    gpointer p = jsc_value_typed_array_get_data(data, &length);
    bytes = g_bytes_new(p, size);
    is_bytes = TRUE;
  } else if (jsc_value_is_array_buffer(data)) {
    gsize size = 0;
    gpointer p = jsc_value_array_buffer_get_data(data, &size);
    bytes = g_bytes_new(p, size);
    is_bytes = TRUE;
  } else {
    char* text = jsc_value_to_string(data);
    bytes = g_bytes_new(text, std::strlen(text));
    g_free(text);
  }
  GVariant* payload = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
  g_bytes_unref(bytes);
  GVariant* params = g_variant_new("(ssbb@ay)", cmd, uri ? uri : "",
                                   webkit_frame_is_main_frame(ref->frame), is_bytes, payload);
  WebKitUserMessage* msg = webkit_user_message_new("tivar-invoke", params);
  auto* pending = new PendingCall{JSC_VALUE(g_object_ref(resolve)), JSC_VALUE(g_object_ref(reject))};
  webkit_web_page_send_message_to_view(page, msg, nullptr, reply_received_cb, pending);
}

void window_object_cleared_cb(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  // The page API belongs to the main frame of each web view: a frame inside the page, of
  // whatever origin, gets no invoke function of its own.
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* ref = new FrameRef{WEBKIT_FRAME(g_object_ref(frame)), webkit_web_page_get_id(page)};
  JSCValue* ipc = jsc_value_new_function(ctx, nullptr, G_CALLBACK(ipc_cb), ref, frame_ref_free,
                                         G_TYPE_NONE, 4, G_TYPE_STRING, JSC_TYPE_VALUE,
                                         JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* install = jsc_context_evaluate_with_source_uri(ctx, g_page_api.data(),
                                                           static_cast<gssize>(g_page_api.size()),
                                                           "tivar://page-api.js", 1);
  if (install && jsc_value_is_function(install)) {
    JSCValue* r = jsc_value_function_call(install, JSC_TYPE_VALUE, ipc, G_TYPE_NONE);
    if (r) g_object_unref(r);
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

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* user_data) {
  g_extension = extension;
  if (user_data && g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE_STRING)) {
    g_page_api = g_variant_get_string(const_cast<GVariant*>(user_data), nullptr);
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(window_object_cleared_cb), nullptr);
}
