// The local page the main window shows when one of its navigations fails: the error code,
// a retry button and a retry every 10 seconds, always to the start address. The page shows
// the number of the navigation's fw::WebErrorStatus as it comes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/web_error.hpp"

namespace tivar::shell {

struct OfflinePageArgs {
  std::string title;      // the display name
  std::string retry_url;  // the start address, never the hand-off page or the page that failed
};

inline constexpr int kOfflineRetryMs = 10000;

// "&", "<", ">" and the double quote as entities; the single quote stays.
std::string html_escape(std::string_view text);

// "کدِ خطا · error {status}"
std::string offline_error_text(int32_t status);

// The whole document for one failure.
std::string offline_page_html(const OfflinePageArgs& args, int32_t web_error_status);

// What to show after a top-level navigation completed: nothing after a success or a
// cancellation (a navigation replaced by another one), else the offline page for its status.
std::optional<std::string> offline_page_after_navigation(const OfflinePageArgs& args, bool ok,
                                                         fw::WebErrorStatus status);

}  // namespace tivar::shell
