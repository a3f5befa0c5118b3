/*
 * Turns a document address into the caller description the access check reads: local for the app
 * scheme on localhost, otherwise the address split into parts.
 */
#include "framework/internal/caller.hpp"

#include "framework/window.hpp"
#include "platform/url/url.hpp"

namespace tivar::fw {

namespace {

std::string strip(std::string s, char c, bool front) {
  if (!s.empty() && (front ? s.front() : s.back()) == c) {
    if (front) {
      s.erase(s.begin());
    } else {
      s.pop_back();
    }
  }
  return s;
}

}  // namespace

manifest::CallerPage caller_page(const std::string& document_url) {
  manifest::CallerPage page;
  auto parsed = url::parse(document_url);
  if (!parsed.ok()) return page;
  const url::Url& u = *parsed;
  // Both scheme and host must match; the app scheme with another host is described as remote.
  if (u.scheme == kAppScheme && u.host && *u.host == "localhost") {
    page.local = true;
    return page;
  }
  // Delimiters are dropped: "https:" becomes "https", "?a=1" becomes "a=1".
  page.url.protocol = strip(url::protocol(u), ':', false);
  page.url.username = url::username(u);
  page.url.password = url::password(u);
  page.url.hostname = url::hostname(u);
  page.url.port = url::port(u);
  page.url.pathname = url::pathname(u);
  page.url.search = strip(url::search(u), '?', true);
  page.url.hash = strip(url::hash(u), '#', true);
  return page;
}

}  // namespace tivar::fw
