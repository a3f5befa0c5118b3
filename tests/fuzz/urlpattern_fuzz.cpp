// URL patterns from any constructor string and any URL: the access tables' reading admits
// every URL the Standard's reading does, and a URL matches the pattern made of its own
// components, escaped, whenever that pattern compiles.
//   input: a constructor string, or "\n" between a constructor string and a URL
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url/url.hpp"
#include "platform/urlpattern/urlpattern.hpp"

namespace {

namespace up = tivar::urlpattern;
namespace url = tivar::url;

std::string without_first(std::string text) { return text.empty() ? text : text.substr(1); }

std::optional<up::UrlParts> parts_of(std::string_view text) {
  auto u = url::parse(text);
  if (!u) return std::nullopt;
  std::string protocol = url::protocol(*u);
  protocol.pop_back();  // ':'
  return up::UrlParts{protocol,        url::username(*u), url::password(*u),
                      url::hostname(*u), url::port(*u),   url::pathname(*u),
                      without_first(url::search(*u)), without_first(url::hash(*u))};
}

// The pattern syntax's own characters, each behind a backslash; "#" too, as a leading one
// would be taken off the hash given on its own.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\*?+:{}()#").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string describe(const up::CompiledPattern& p) {
  return "protocol \"" + p.protocol.pattern + "\" username \"" + p.username.pattern + "\" password \"" +
         p.password.pattern + "\" hostname \"" + p.hostname.pattern + "\" port \"" + p.port.pattern +
         "\" pathname \"" + p.pathname.pattern + "\" search \"" + p.search.pattern + "\" hash \"" + p.hash.pattern + "\"";
}

std::string describe(const up::UrlParts& u) {
  return "protocol \"" + u.protocol + "\" username \"" + u.username + "\" password \"" + u.password +
         "\" hostname \"" + u.hostname + "\" port \"" + u.port + "\" pathname \"" + u.pathname + "\" search \"" +
         u.search + "\" hash \"" + u.hash + "\"";
}

[[noreturn]] void fail(const char* property, const std::string& detail) {
  std::fprintf(stderr, "property broken: %s\n%s\n", property, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto cut = input.find('\n');
  std::string_view pattern_text = input.substr(0, cut);
  std::optional<up::UrlParts> page =
      parts_of(cut == std::string_view::npos ? pattern_text : input.substr(cut + 1));

  // The access tables' defaults only widen a pattern: what the Standard's reading admits, they
  // admit too.
  auto standard = up::compile(pattern_text, up::Defaults::standard);
  auto capability = up::compile(pattern_text, up::Defaults::capability);
  if (standard.ok() != capability.ok())
    fail("both readings compile or neither", standard.ok() ? capability.error() : standard.error());
  if (standard && page && up::matches(*standard, *page) && !up::matches(*capability, *page))
    fail("the capability reading admits what the standard one does",
         describe(*standard) + "\ncapability: " + describe(*capability) + "\nurl: " + describe(*page));

  // Hostname patterns are lowercased as a special URL's host is, whatever the protocol, so an
  // opaque host with capitals cannot match its own text.
  if (page && page->hostname.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos) {
    up::PatternInit own{escaped(page->protocol), escaped(page->username), escaped(page->password),
                        escaped(page->hostname), escaped(page->port),     escaped(page->pathname),
                        escaped(page->search),   escaped(page->hash)};
    auto compiled = up::compile(own);
    if (compiled && !up::matches(*compiled, *page))
      fail("a URL matches the pattern of its own components", describe(*compiled) + "\nurl: " + describe(*page));
  }
  return 0;
}
