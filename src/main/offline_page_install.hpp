// The offline page's hook into the main window's web view.
#pragma once

#include "framework/native_webview.hpp"
#include "platform/result.hpp"
#include "src/main/offline_page.hpp"

namespace tivar::shell {

// Turns the engine's own error page off and watches every top-level navigation of the web
// view for as long as it lives; it also stands in for a page whose web process keeps
// ending. Runs on the loop thread.
void install_offline_page(OfflinePageArgs args, fw::NativeWebView view);

// Queues install_offline_page on the window's web view; an error only when it cannot be queued.
Status<> queue_offline_page(const fw::Window& main_window, OfflinePageArgs args);

}  // namespace tivar::shell
