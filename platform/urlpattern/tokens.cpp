/*
 * Splits pattern text into tokens in one left-to-right pass and gives up with an error at the
 * first character outside the subset. Escaped characters get their own kind, so later stages can
 * tell them from syntax. Positions are byte offsets, which lets a caller slice the original text.
 */
#include "platform/urlpattern/tokens.hpp"

namespace tivar::urlpattern {
namespace detail {

namespace {

bool is_name_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

}  // namespace

Result<std::vector<Token>> tokenize(std::string_view in) {
  std::vector<Token> out;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (static_cast<unsigned char>(c) >= 0x80) return err("URL pattern: non-ASCII text is not supported");
    switch (c) {
      case '\\':
        if (i + 1 == in.size()) return err("URL pattern: trailing backslash");
        if (static_cast<unsigned char>(in[i + 1]) >= 0x80)
          return err("URL pattern: non-ASCII text is not supported");
        // The position is that of the backslash, so a slice starting here keeps the escape.
        out.push_back({TokenKind::escaped, in[i + 1], i});
        ++i;
        break;
      case '*':
        out.push_back({TokenKind::asterisk, c, i});
        break;
      case '?':
      case '+':
        out.push_back({TokenKind::modifier, c, i});
        break;
      case '(':
      case ')':
        return err("URL pattern: regular-expression groups are not supported");
      case '{':
      case '}':
        return err("URL pattern: groupings are not supported");
      case '[':
      case ']':
        return err("URL pattern: IPv6 hosts are not supported");
      case ':':
        // A colon before a digit stays plain text, so "a.com:8080" passes while "a.com:id" is
        // refused.
        if (i + 1 < in.size() && is_name_start(in[i + 1])) return err("URL pattern: named groups are not supported");
        out.push_back({TokenKind::character, c, i});
        break;
      default:
        out.push_back({TokenKind::character, c, i});
    }
  }
  // Added even for empty input, so a reader may look one token past any other token.
  out.push_back({TokenKind::end, 0, in.size()});
  return out;
}

}  // namespace detail
}  // namespace tivar::urlpattern
