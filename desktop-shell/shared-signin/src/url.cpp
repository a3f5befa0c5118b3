#include "desktop-shell/shared-signin/src/url.hpp"

#include "platform/unicode_text.hpp"
#include "tivar/config.hpp"

namespace tivar::signin {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What percent-decoding makes of the text when repeated until nothing is left to decode
// ("%252F" gives "/"), in one pass: each "%XX" is decoded as soon as it stands complete at the
// end of the output, also when the decoding itself completed it.
std::string decode_fully(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    while (out.size() >= 3 && out[out.size() - 3] == '%') {
      int high = hex_value(out[out.size() - 2]);
      int low = hex_value(out[out.size() - 1]);
      if (high < 0 || low < 0) break;
      out.resize(out.size() - 3);
      out += static_cast<char>(high * 16 + low);
    }
  }
  return out;
}

// A path that a browser could read as the address of another host: "\" or "/" after the leading
// "/" makes it scheme-relative, and browsers drop tab, CR and LF before they parse, so "/<TAB>/h"
// is "//h". The platform decodes the path it is sent and may decode it again; the rule holds for
// every decoding of it.
bool could_name_another_host(std::string_view path) {
  std::string decoded = decode_fully(path);
  if (decoded.find_first_of("\t\r\n") != std::string::npos) return true;
  return decoded.size() > 1 && (decoded[1] == '/' || decoded[1] == '\\');
}

}  // namespace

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
  text = platform::trim_unicode_space(text);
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
  result.erase(0, extra);
  // Such a path could send the window away from the app origin: it falls back like any other
  // text without a usable path.
  return could_name_another_host(result) ? "/" : result;
}

std::string session_url(std::string_view ticket, std::string_view next) {
  return std::string(config::kAppOrigin) + "/api/sso/session?ticket=" + percent_encode(ticket) +
         "&next=" + percent_encode(next);
}

}  // namespace tivar::signin
