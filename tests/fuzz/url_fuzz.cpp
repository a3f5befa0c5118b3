// The URL parser on any bytes, with no base and with bases of each kind: a URL it gives has
// an href that parses back to the same href, with or without the base.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/url.hpp"

namespace {

namespace url = tivar::url;

void check(std::string_view input, const url::Url* base) {
  auto parsed = url::parse(input, base);
  if (!parsed) return;
  const std::string href = url::href(*parsed);
  auto again = url::parse(href);
  if (!again || url::href(*again) != href) std::abort();
  if (base) {
    auto with_base = url::parse(href, base);
    if (!with_base || url::href(*with_base) != href) std::abort();
  }
  // The href without its fragment, and the protocol, are prefixes of the href.
  (void)url::origin(*parsed);
  if (href.rfind(url::href(*parsed, /*exclude_fragment=*/true), 0) != 0) std::abort();
  if (href.rfind(url::protocol(*parsed), 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const url::Url kBases[] = {
      *url::parse("https://user:pw@example.org:8080/a/b?q#f"),
      *url::parse("file:///C:/dir/x"),
      *url::parse("sc://host/p/q"),
      *url::parse("about:blank"),
  };
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input, nullptr);
  for (const auto& base : kBases) check(input, &base);
  return 0;
}
