// URLs as the URL Standard parses and serialises them: the basic URL parser with an
// optional base, and the getters of the URL API. Every host comparison and every
// address the shell writes goes through here, so browsers and the shell agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "platform/url/parser.hpp"

namespace tivar::url {

struct Url {
  std::string scheme;  // lower case, no ':'
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  std::optional<std::string> host;  // serialised: domain, dotted IPv4, "[...]" IPv6, or opaque
  std::optional<std::uint16_t> port;  // absent when it is the scheme's default
  std::vector<std::string> path;  // list path (used when opaque_path is absent)
  std::optional<std::string> opaque_path;  // "mailto:x" style addresses carry this instead
  std::optional<std::string> query;  // without '?'
  std::optional<std::string> fragment;  // without '#'
};

bool is_special(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool has_opaque_path(const Url& url);

// The URL serializer; href() excludes nothing, href(url, true) drops the fragment.
std::string href(const Url& url, bool exclude_fragment = false);
// The ASCII serialisation of the origin; "null" for opaque origins.
std::string origin(const Url& url);

// The URL API getters.
std::string protocol(const Url& url);
std::string username(const Url& url);
std::string password(const Url& url);
std::string host(const Url& url);
std::string hostname(const Url& url);
std::string port(const Url& url);
std::string pathname(const Url& url);
std::string search(const Url& url);
std::string hash(const Url& url);

}  // namespace tivar::url
