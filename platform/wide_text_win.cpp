#include "platform/wide_text.hpp"

#include "platform/unicode_text.hpp"

namespace tivar::platform {
namespace {

bool is_high(wchar_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(wchar_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

enum class Lone { replace, keep, fail };

std::optional<std::string> narrow(std::wstring_view in, Lone lone) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    std::uint32_t u = static_cast<std::uint16_t>(in[i]);
    if (is_high(in[i]) && i + 1 < in.size() && is_low(in[i + 1])) {
      std::uint32_t low = static_cast<std::uint16_t>(in[++i]);
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      if (lone == Lone::fail) return std::nullopt;
      append_utf8(out, lone == Lone::keep ? u : 0xFFFD);
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t at = i;
    std::int32_t c = next_code_point(utf8, i);
    // ED A0..BF xx: a surrogate in generalized UTF-8, which only from_wide_raw writes.
    if (c < 0 && utf8.size() - at >= 3 && static_cast<unsigned char>(utf8[at]) == 0xED) {
      auto b1 = static_cast<unsigned char>(utf8[at + 1]), b2 = static_cast<unsigned char>(utf8[at + 2]);
      if (b1 >= 0xA0 && b1 <= 0xBF && b2 >= 0x80 && b2 <= 0xBF) {
        out += static_cast<wchar_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
        i = at + 3;
        continue;
      }
    }
    if (c < 0) {
      out += static_cast<wchar_t>(0xFFFD);
    } else if (c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

std::string from_wide(std::wstring_view utf16) { return *narrow(utf16, Lone::replace); }

std::optional<std::string> from_wide_strict(std::wstring_view utf16) { return narrow(utf16, Lone::fail); }

std::string from_wide_raw(std::wstring_view utf16) { return *narrow(utf16, Lone::keep); }

}  // namespace tivar::platform
