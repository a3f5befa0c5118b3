// Embedded pages, the own pages of the access check: the manifest's asset table under the
// app scheme, decoded on each request.
#include "framework/internal/embedded_pages.hpp"

#include <gio/gio.h>

#include "framework/internal/app_state.hpp"
#include "framework/internal/manifest_glue.hpp"

namespace tivar::fw {

namespace {

const char* content_type(const std::string& path) {
  auto ends = [&](const char* ext) { return path.ends_with(ext); };
  if (ends(".html") || ends(".htm")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".json")) return "application/json";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".ico")) return "image/x-icon";
  if (ends(".wasm")) return "application/wasm";
  return "application/octet-stream";
}

void embedded_page_request_cb(WebKitURISchemeRequest* request, gpointer data) {
  auto* s = static_cast<AppState*>(data);
  const char* raw = webkit_uri_scheme_request_get_path(request);
  std::string path = raw && *raw ? raw : "/";
  std::optional<std::string> body;
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  bool right_host = uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
  if (uri) g_uri_unref(uri);
  if (right_host) body = manifest_asset(*s->manifest, path);
  if (!body) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* copy = new std::string(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(copy->data(), copy->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, copy);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, content_type(path));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_embedded_pages(AppState& s) {
  // The AppState outlives the web context: both live until the process exits.
  webkit_web_context_register_uri_scheme(s.web_context, kAppScheme, embedded_page_request_cb, &s, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(s.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(sm, kAppScheme);
  // Local: pages of other schemes can neither open nor embed own pages, which the access
  // check trusts as the shell's own.
  webkit_security_manager_register_uri_scheme_as_local(sm, kAppScheme);
}

}  // namespace tivar::fw
