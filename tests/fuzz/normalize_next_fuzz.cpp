// normalize_next on any text: the result is one same-origin path that no browser reads as
// another host, also once the platform has decoded it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "desktop-shell/shared-signin/src/url.hpp"

namespace {

bool names_another_host(std::string_view path) {
  if (path.find_first_of("\t\r\n") != std::string_view::npos) return true;
  return path.size() > 1 && (path[1] == '/' || path[1] == '\\');
}

// One percent-decoding pass, as a platform would make.
std::string decode_once(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string next = tivar::signin::normalize_next(text);
  if (next.empty() || next[0] != '/') std::abort();
  std::string decoded = next;
  for (int pass = 0; pass < 3; ++pass) {
    if (names_another_host(decoded)) std::abort();
    decoded = decode_once(decoded);
  }
  return 0;
}
