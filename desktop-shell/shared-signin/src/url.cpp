#include "desktop-shell/shared-signin/src/url.hpp"

#include "desktop-shell/shared-signin/src/text.hpp"
#include "tivar/config.hpp"

namespace tivar::signin {

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string normalize_next(std::string_view text) {
  text = trim_unicode_space(text);
  if (auto scheme_end = text.find("://"); scheme_end != std::string_view::npos) text.remove_prefix(scheme_end + 3);
  std::string result;
  auto start = text.find_first_of("/?#");
  if (start == std::string_view::npos) {
    result = "/";
  } else {
    text.remove_prefix(start);
    result = text.front() == '/' ? std::string(text) : "/" + std::string(text);
  }
  std::size_t extra = 0;
  while (result.size() - extra > 1 && result.compare(extra, 2, "//") == 0) ++extra;
  return result.substr(extra);
}

std::string session_url(std::string_view ticket, std::string_view next) {
  return std::string(config::kAppOrigin) + "/api/sso/session?ticket=" + percent_encode(ticket) +
         "&next=" + percent_encode(next);
}

}  // namespace tivar::signin
