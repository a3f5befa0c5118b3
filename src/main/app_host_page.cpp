#include "src/main/app_host_page.hpp"

#include "platform/url/url.hpp"
#include "src/main/start_url.hpp"

namespace tivar::shell {

bool is_app_host_page(const fw::Call& call) {
  const auto& start = default_start_address();
  if (!start) return false;
  auto current = fw::current_url(call.window);
  if (!current) return false;
  auto shown = url::parse(*current);
  if (!shown) return false;
  auto caller = url::parse(call.document_url);
  if (!caller) return false;
  return on_panel_host(*shown, *start) && on_panel_host(*caller, *start) && call.window.label == "main";
}

}  // namespace tivar::shell
