#include "src/main/own_page.hpp"

#include "platform/url/url.hpp"
#include "src/main/start_url.hpp"
#include "tivar/config.hpp"

namespace tivar::shell {

bool is_own_app_page(const fw::Window& window) {
  auto start = url::parse(config::kDefaultStartUrl);
  if (!start) return false;
  auto current = fw::current_url(window);
  if (!current) return false;
  auto parsed = url::parse(*current);
  if (!parsed) return false;
  return on_panel_host(*parsed, *start) && window.label == "main";
}

}  // namespace tivar::shell
