#include "tivar/signin/shared_dir.hpp"

#include <charconv>
#include <cstdio>

#include "platform/clock.hpp"
#include "platform/env.hpp"
#include "platform/path.hpp"
#include "platform/temp_dir.hpp"
#include "platform/unicode_text.hpp"

namespace tivar::signin {

std::int64_t now_ms() { return platform::now_ms(); }

std::string shared_dir_name(const std::optional<std::string>& home) {
  // The low half of 64-bit FNV-1a; other apps use exactly these constants.
  std::uint32_t h = 0x84222325u;
  if (home && platform::is_valid_utf8(*home)) {
    for (unsigned char b : *home) {
      h ^= b;
      h *= 0x1B3u;
    }
  }
  char name[32];
  std::snprintf(name, sizeof name, "tivar-signin-%08x", static_cast<unsigned>(h));
  return name;
}

std::string shared_dir() {
  if (auto given = platform::env_raw("TIVAR_SIGNIN_DIR"); given && !given->empty()) return *given;
  auto base = platform::env_raw("XDG_RUNTIME_DIR");
  std::string dir = (base && !base->empty()) ? *base : platform::temp_dir();
  return platform::join_path(std::move(dir), shared_dir_name(platform::env_raw("HOME")));
}

std::int64_t parse_stamp(std::string_view text) {
  if (!platform::is_valid_utf8(text)) return 0;
  text = platform::trim_unicode_space(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-5" must not pass as a negative number.
    if (!text.empty() && text.front() == '-') return 0;
  }
  if (text.empty() || text == "-") return 0;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace tivar::signin
