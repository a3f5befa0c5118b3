#include "src/main/setup.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "framework/native_webview.hpp"
#include "framework/window.hpp"
#include "manifest/app_manifest.hpp"
#include "platform/url/url.hpp"
#include "src/main/boot_language.hpp"
#include "src/main/download_slot.hpp"
#include "src/main/offline_page.hpp"
#include "src/main/offline_page_install.hpp"
#include "src/main/page_init_script.hpp"
#include "src/main/script_literal.hpp"
#include "src/signin/watcher.hpp"
#include "tivar/signin/handoff.hpp"
#include "tivar/signin/state.hpp"

namespace tivar::shell {

std::string main_window_prefix(const std::string& start_url, const std::string& boot_language) {
  return "window.__TV_PANEL_URL=" + script_string_literal(start_url) + ";\n" +
         "window.__TV_BOOT_LANG=" + script_string_literal(boot_language) + ";\n";
}

bool begins_with_http(const std::string& text) { return text.size() >= 4 && text.compare(0, 4, "http") == 0; }

Status<> setup(fw::App app, SetupArgs args) {
  fw::manage(app, std::make_shared<DownloadSlot>());

  std::string first_address = signin::start_handoff(args.start_url);

  fw::Location location = fw::AppPage{"index.html"};
  if (begins_with_http(first_address)) {
    auto parsed = url::parse(first_address);
    if (!parsed) {
      std::fprintf(stderr, "invalid start address: %s\n", parsed.error().c_str());
      std::abort();
    }
    location = fw::ExternalUrl{url::href(*parsed)};
  }

  const auto& settings = fw::app_manifest(app).settings;
  std::string boot_language =
      detect_boot_language({settings.product_name, settings.publisher, settings.identifier});

  fw::WindowSettings main{
      .label = "main",
      .location = location,
      .title = args.display_name,
      .width = 1280,
      .height = 800,
      .min_width = 480,
      .min_height = 360,
      .maximized = true,
      .visible = true,
      .init_script = main_window_prefix(args.start_url, boot_language) + std::string(page_init_script()),
  };
  auto window = fw::build_window(app, std::move(main));
  if (!window) return err(window.error());

  if (begins_with_http(args.start_url)) {
    OfflinePageArgs offline{args.display_name, args.start_url};
    // A failure to queue leaves the window without an offline page, nothing worse.
    (void)queue_offline_page(*window, std::move(offline));
  }

  if (signin::shared_signin_enabled()) install_signed_out_elsewhere_checks(*window, args.start_url);
  return ok_status();
}

}  // namespace tivar::shell
