// libFuzzer target for the URL parser (built with clang only): any bytes, with and
// without a base, must give a URL whose href parses back to itself, or a failure.
//   url_fuzz -max_total_time=60 [corpus-dir]
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/url/url.hpp"

namespace {

void check(std::string_view input, const tivar::url::Url* base) {
  auto parsed = tivar::url::parse(input, base);
  if (!parsed) return;
  std::string href = tivar::url::href(*parsed);
  auto again = tivar::url::parse(href);
  if (!again || tivar::url::href(*again) != href) std::abort();
  (void)tivar::url::origin(*parsed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const tivar::url::Url base = *tivar::url::parse("https://user:pw@example.org:8080/a/b?q#f");
  static const tivar::url::Url file_base = *tivar::url::parse("file:///C:/dir/x");
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input, nullptr);
  check(input, &base);
  check(input, &file_base);
  return 0;
}
