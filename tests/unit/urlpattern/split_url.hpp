// Test-only: the components of a plain absolute URL, for URLs that need nothing of a real
// parser (no IDNA, no percent-encoding to add, no dot segments, no IPv6, no backslashes). Anything
// else gives nullopt, and the caller skips that input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/urlpattern/urlpattern.hpp"

namespace tivar::testing {

// Peels the URL from the outside in: scheme, fragment, query, then authority, and what is left is
// the path. Each step shortens rest, so the order matters.
inline std::optional<urlpattern::UrlParts> split_url(std::string_view url) {
  for (char c : url) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || std::string_view("\\[]\"<>`{}^|").find(c) != std::string_view::npos)
      return std::nullopt;
  }
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  urlpattern::UrlParts u;
  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  u.protocol = lower(std::string(url.substr(0, colon)));
  std::string_view rest = url.substr(colon + 1);
  // Being listed here also marks a scheme as special. The file entry is an empty string, which
  // still sets default_port, so file URLs take the special branches below.
  const std::string_view defaults[][2] = {{"http", "80"}, {"https", "443"}, {"ws", "80"},
                                          {"wss", "443"}, {"ftp", "21"},    {"file", ""}};
  std::optional<std::string_view> default_port;
  for (auto& d : defaults)
    if (u.protocol == d[0]) default_port = d[1];
  // The fragment goes first because a question mark after # belongs to it: "/p#a?b" gives hash
  // "a?b" and no search.
  if (size_t h = rest.find('#'); h != std::string_view::npos) {
    u.hash = std::string(rest.substr(h + 1));
    rest = rest.substr(0, h);
  }
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    u.search = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    if (authority.find('%') != std::string_view::npos) return std::nullopt;  // hosts get percent-decoded
    // Without a slash the whole rest was the authority. The test is needed because substr throws
    // when its start is npos.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view info = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      size_t c = info.find(':');
      u.username = std::string(info.substr(0, c));
      if (c != std::string_view::npos) u.password = std::string(info.substr(c + 1));
    }
    // The first colon starts the port: user information is already cut off, and bracketed IPv6
    // hosts were refused by the character check.
    size_t c = authority.find(':');
    u.hostname = lower(std::string(authority.substr(0, c)));
    if (c != std::string_view::npos) {
      std::string_view port = authority.substr(c + 1);
      size_t zeros = port.find_first_not_of('0');
      // Leading zeros are dropped: "0443" becomes "443", "000" becomes "0", and an empty port
      // stays empty. The length limit below applies to the stripped digits.
      u.port = zeros == std::string_view::npos ? (port.empty() ? "" : "0") : std::string(port.substr(zeros));
      if (u.port.find_first_not_of("0123456789") != std::string::npos || u.port.size() > 5) return std::nullopt;
    }
    // This has to follow the zero stripping, so that https with ":0443" also ends with an empty
    // port.
    if (default_port && u.port == *default_port) u.port.clear();
    if (u.hostname.empty() && u.protocol != "file") return std::nullopt;
    // Only special schemes gain a "/" for a missing path; others keep it empty.
    if (rest.empty() && default_port) rest = "/";
  } else if (default_port) {
    return std::nullopt;  // special URLs written without "//" need the real parser
  }
  // Refuses "/a/../b" and "/a/.." but lets "/.hidden" through. The query and fragment are already
  // gone, so dots there do not count.
  for (std::string_view seg : {std::string_view("/."), std::string_view("/..")})
    if (rest.find(std::string(seg) + "/") != std::string_view::npos || rest.ends_with(seg)) return std::nullopt;
  u.pathname = std::string(rest);
  return u;
}

}  // namespace tivar::testing
