/*
 * Checks and repairs UTF-8 by walking a byte string one sequence at a time. The validator and the
 * repairer share one helper that judges the sequence at a given offset: the validator stops at the
 * first failure, while the repairer writes U+FFFD and skips the bytes reported as consumed.
 */
#include "platform/url/utf8.hpp"

namespace tivar::url {
namespace {

// Length of the well-formed sequence at s[i], or 0 with *consumed set to the length of
// the maximal ill-formed subpart to replace.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t* consumed) {
  auto b = static_cast<unsigned char>(s[i]);
  *consumed = 1;
  if (b < 0x80) return 1;
  std::size_t needed;
  // Only the first continuation byte can have a narrower range: the raised lower bounds rule out
  // overlong forms, and F4 stops at 8F because nothing lies above U+10FFFF.
  unsigned char lower = 0x80, upper = 0xbf;
  if (b >= 0xc2 && b <= 0xdf) {
    needed = 1;
  } else if (b >= 0xe0 && b <= 0xef) {
    needed = 2;
    if (b == 0xe0) lower = 0xa0;
    if (b == 0xed) upper = 0x9f;  // no surrogates
  } else if (b >= 0xf0 && b <= 0xf4) {
    needed = 3;
    if (b == 0xf0) lower = 0x90;
    if (b == 0xf4) upper = 0x8f;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= needed; ++k) {
    if (i + k >= s.size()) return 0;
    auto c = static_cast<unsigned char>(s[i + k]);
    // The rejected byte is not counted in *consumed, so it is read again as a possible start: E2
    // 82 41 gives one U+FFFD, then "A".
    if (c < lower || c > upper) return 0;
    lower = 0x80;
    upper = 0xbf;
    *consumed = k + 1;
  }
  return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t consumed;
    std::size_t len = sequence_length(bytes, i, &consumed);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t consumed;
    std::size_t len = sequence_length(bytes, i, &consumed);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += consumed;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace tivar::url
