#include "src/main/start_url.hpp"

#include "platform/unicode_text.hpp"
#include "platform/url/url.hpp"
#include "tivar/config.hpp"

namespace tivar::shell {

std::string default_start_url() { return config::kDefaultStartUrl; }

const Result<url::Url>& default_start_address() {
  static const Result<url::Url> parsed = [] {
    auto start = url::parse(config::kDefaultStartUrl);
    return start ? Result<url::Url>(std::move(*start)) : err("no panel address");
  }();
  return parsed;
}

bool on_panel_host(const url::Url& address, const url::Url& panel) {
  return address.scheme == "https" && address.host && panel.host && *address.host == *panel.host;
}

bool is_panel_url(std::string_view address) {
  // A default that did not parse refuses all.
  const auto& panel = default_start_address();
  if (!panel || !panel->host) return false;
  // An argument that is no Unicode text cannot be a start address (the parser would
  // read its bad bytes as U+FFFD, but the address is used unchanged later on).
  if (!platform::is_valid_utf8(address)) return false;
  auto parsed = url::parse(address);
  if (!parsed) return false;
  return on_panel_host(*parsed, *panel);
}

std::string choose_start_url(const std::vector<std::string>& args) {
  if (args.size() >= 2 && is_panel_url(args[1])) return args[1];
  return default_start_url();
}

}  // namespace tivar::shell
