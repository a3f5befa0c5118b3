#include "src/main/offline_page_install.hpp"

#include <memory>
#include <utility>

namespace tivar::shell {

void install_offline_page(OfflinePageArgs args, fw::NativeWebView view) {
  fw::set_error_page_enabled(view, false);
  auto owned = std::make_shared<const OfflinePageArgs>(std::move(args));
  // The handler lives inside the web view it watches, so `view` is valid whenever it runs.
  fw::on_navigation_completed(view, [owned, view](bool ok, fw::WebErrorStatus status) {
    if (auto page = offline_page_after_navigation(*owned, ok, status)) {
      // No origin of the platform for a page of our own.
      fw::show_html(view, *page, "about:blank");
    }
  });
  // A page whose web process keeps ending: the offline page, whose retry tries it again.
  fw::on_page_lost(view, [owned, view] { fw::show_html(view, offline_page_html(*owned, fw::status_number(fw::WebErrorStatus::unknown)), "about:blank"); });
}

Status<> queue_offline_page(const fw::Window& main_window, OfflinePageArgs args) {
  return fw::with_native_webview(main_window, [args = std::move(args)](fw::NativeWebView view) mutable {
    install_offline_page(std::move(args), view);
  });
}

}  // namespace tivar::shell
