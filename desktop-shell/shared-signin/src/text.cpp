#include "desktop-shell/shared-signin/src/text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tivar::signin {
namespace {

// The code point starting at byte i, or a negative value for an ill-formed sequence.
UChar32 next_char(std::string_view text, std::size_t& i) {
  UChar32 c = 0;
  auto n = static_cast<int32_t>(text.size());
  auto at = static_cast<int32_t>(i);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, n, c);
  i = static_cast<std::size_t>(at);
  return c;
}

// The code point ending just before byte end, and where it starts.
UChar32 previous_char(std::string_view text, std::size_t& end) {
  UChar32 c = 0;
  auto at = static_cast<int32_t>(end);
  U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, at, c);
  end = static_cast<std::size_t>(at);
  return c;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (next_char(text, i) < 0) return false;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    UChar32 c = next_char(text, next);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end;
    UChar32 c = previous_char(text, start);
    if (c < 0 || !u_isUWhiteSpace(c) || start < begin) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<std::size_t> utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    UChar32 c = next_char(text, i);
    if (c < 0) return std::nullopt;
    units += U16_LENGTH(c);
  }
  return units;
}

}  // namespace tivar::signin
