// The web view's load hooks, as a new window and the crash recovery use them.
#pragma once

#include <string>

namespace tivar::fw {

struct WebViewImpl;
struct WindowRec;

void connect_native_webview(WindowRec& rec);
// Shows `html` and remembers it, so that it can be shown again after a crash.
void load_own_html(WebViewImpl& web, const std::string& html, const std::string& base_uri);

}  // namespace tivar::fw
