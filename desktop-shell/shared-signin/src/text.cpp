#include "desktop-shell/shared-signin/src/text.hpp"

#include "platform/unicode_text.hpp"

namespace tivar::signin {

using platform::is_white_space;
using platform::next_code_point;

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (next_code_point(text, i) < 0) return false;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    auto c = next_code_point(text, next);
    if (c < 0 || !is_white_space(c)) break;
    begin = next;
  }
  // The end of the last character that is not white space (an ill-formed byte counts as one).
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    auto c = next_code_point(text, i);
    if (c < 0 || !is_white_space(c)) end = i;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::size_t> utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto c = next_code_point(text, i);
    if (c < 0) return std::nullopt;
    units += c > 0xFFFF ? 2 : 1;
  }
  return units;
}

}  // namespace tivar::signin
