// The URL serializer, origins and the URL API getters.
#include "platform/url/url.hpp"

#include <string>

namespace tivar::url {
namespace {

void append_path(std::string& out, const Url& url) {
  if (url.opaque_path) {
    out += *url.opaque_path;
    return;
  }
  for (const auto& segment : url.path) {
    out += '/';
    out += segment;
  }
}

}  // namespace

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool has_opaque_path(const Url& url) { return url.opaque_path.has_value(); }

std::string href(const Url& url, bool exclude_fragment) {
  std::string out;
  std::size_t size = url.scheme.size() + url.username.size() + url.password.size() + 16;
  size += url.host ? url.host->size() : 0;
  size += url.query ? url.query->size() : 0;
  size += url.fragment ? url.fragment->size() : 0;
  size += url.opaque_path ? url.opaque_path->size() : 0;
  for (const auto& segment : url.path) size += segment.size() + 1;
  out.reserve(size);
  out += url.scheme;
  out += ':';
  if (url.host) {
    out += "//";
    // "If url includes credentials:" a user name, and a password after ':' when there is one.
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) {
        out += ':';
        out += url.password;
      }
      out += '@';
    }
    out += *url.host;
    if (url.port) {
      out += ':';
      out += std::to_string(*url.port);
    }
  } else if (!url.opaque_path && url.path.size() > 1 && url.path[0].empty()) {
    // "If url's host is null, url does not have an opaque path, url's path's size is
    // greater than 1, and url's path[0] is the empty string, then append "/." to output."
    out += "/.";
  }
  append_path(out, url);
  if (url.query) {
    out += '?';
    out += *url.query;
  }
  if (!exclude_fragment && url.fragment) {
    out += '#';
    out += *url.fragment;
  }
  return out;
}

std::string origin(const Url& url) {
  if (url.scheme == "blob") {
    // "Let pathURL be the result of parsing the result of URL path serializing url."
    std::string path;
    append_path(path, url);
    auto inner = parse(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return origin(*inner);
    return "null";
  }
  if (url.scheme == "http" || url.scheme == "https" || url.scheme == "ws" || url.scheme == "wss" ||
      url.scheme == "ftp") {
    std::string out = url.scheme + "://" + url.host.value_or("");
    if (url.port) out += ":" + std::to_string(*url.port);
    return out;
  }
  // File origins are left to the implementation; like browsers, they are opaque here.
  return "null";
}

std::string protocol(const Url& url) { return url.scheme + ":"; }
std::string username(const Url& url) { return url.username; }
std::string password(const Url& url) { return url.password; }

std::string host(const Url& url) {
  if (!url.host) return "";
  if (!url.port) return *url.host;
  return *url.host + ":" + std::to_string(*url.port);
}

std::string hostname(const Url& url) { return url.host.value_or(""); }
std::string port(const Url& url) { return url.port ? std::to_string(*url.port) : ""; }

std::string pathname(const Url& url) {
  std::string out;
  append_path(out, url);
  return out;
}

std::string search(const Url& url) {
  if (!url.query || url.query->empty()) return "";
  return "?" + *url.query;
}

std::string hash(const Url& url) {
  if (!url.fragment || url.fragment->empty()) return "";
  return "#" + *url.fragment;
}

}  // namespace tivar::url
