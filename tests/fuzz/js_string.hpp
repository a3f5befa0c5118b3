// What the fuzz targets need to read back the shell's JavaScript string literals, written
// apart from the code under test: a UTF-8 check and a reader of the literal form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tivar::fuzz {

// The code point at text[i] and its length in bytes; length 0 for an ill-formed sequence.
inline std::pair<char32_t, std::size_t> next_code_point(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return {b, 1};
  std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
  if (n == 0 || (b >= 0xF5) || i + n > text.size()) return {0, 0};
  char32_t c = b & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, n};
}

inline bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto [c, n] = next_code_point(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

inline void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The value of a double-quoted literal as a strict-mode script reads it, for the escapes the
// shell writes (\\ \" \t \n \r \0 \u{hex}); none for anything else, for a raw line
// terminator, a raw control character or ill-formed UTF-8.
inline std::optional<std::string> read_js_string(std::string_view literal) {
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  std::string_view body = literal.substr(1, literal.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size();) {
    auto [c, n] = next_code_point(body, i);
    if (n == 0 || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == '"') return std::nullopt;
    if (c != '\\') {
      out.append(body.substr(i, n));
      i += n;
      continue;
    }
    if (++i >= body.size()) return std::nullopt;
    char e = body[i++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '0':
        // A digit after it would make a legacy octal escape, an error in strict code.
        if (i < body.size() && body[i] >= '0' && body[i] <= '9') return std::nullopt;
        out += '\0';
        break;
      case 'u': {
        if (i >= body.size() || body[i] != '{') return std::nullopt;
        std::size_t close = body.find('}', i);
        if (close == std::string_view::npos || close == i + 1 || close - i - 1 > 6) return std::nullopt;
        char32_t v = 0;
        for (char h : body.substr(i + 1, close - i - 1)) {
          int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (d < 0) return std::nullopt;
          v = v * 16 + static_cast<char32_t>(d);
        }
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return std::nullopt;
        append_utf8(out, v);
        i = close + 1;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace tivar::fuzz
