// ASCII letter case: for schemes, host names and file-name suffixes, which must not change
// with the user's locale. Every other byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace tivar::platform {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// `text` is `lower` when ASCII letter case is ignored; `lower` is written in lower case.
constexpr bool ascii_equals_lowercase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (ascii_lower(text[i]) != lower[i]) return false;
  return true;
}

constexpr bool ascii_ends_with_lowercase(std::string_view text, std::string_view lower_suffix) {
  return text.size() >= lower_suffix.size() &&
         ascii_equals_lowercase(text.substr(text.size() - lower_suffix.size()), lower_suffix);
}

}  // namespace tivar::platform
