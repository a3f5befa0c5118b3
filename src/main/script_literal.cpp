#include "src/main/script_literal.hpp"

#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tivar::shell {
namespace {

bool needs_code_point_escape(UChar32 c) {
  if (c == U' ') return false;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) != 0;
  }
}

void append_code_point_escape(std::string& out, UChar32 c) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[8];
  int n = 0;
  auto v = static_cast<uint32_t>(c);
  do {
    digits[n++] = kHex[v & 0xf];
    v >>= 4;
  } while (v != 0);
  out += "\\u{";
  while (n > 0) out += digits[--n];
  out += '}';
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string quote(std::string_view text, bool in_html) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    const int32_t begin = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      append_code_point_escape(out, 0xfffd);
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case 0:
        // "\0" before a digit would read as a legacy octal escape (an error in strict code).
        if (i < length && is_ascii_digit(text[static_cast<size_t>(i)])) {
          out += "\\u{0}";
        } else {
          out += "\\0";
        }
        continue;
      default:
        break;
    }
    if ((in_html && c == '<') || needs_code_point_escape(c)) {
      append_code_point_escape(out, c);
    } else {
      out.append(text.substr(static_cast<size_t>(begin), static_cast<size_t>(i - begin)));
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string script_string_literal(std::string_view text) { return quote(text, false); }

std::string script_string_literal_in_html(std::string_view text) { return quote(text, true); }

}  // namespace tivar::shell
