#include "platform/base64.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace tivar::platform {
namespace {

// 0..63 for the alphabet, then the skipped white space, the end mark and the rest.
constexpr signed char kSkip = -1, kEnd = -2, kBad = -3;
constexpr auto kBase64Values = [] {
  std::array<signed char, 256> t{};
  t.fill(kBad);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  for (unsigned char c : {'\t', '\n', '\r', ' '}) t[c] = kSkip;
  t['='] = kEnd;
  return t;
}();

// Decodes `n` bytes of `in` into `out`, which may be `in` itself: the output never runs
// ahead of the input. The number of bytes, or nothing for text outside the alphabet.
std::optional<std::size_t> decode_into(const unsigned char* in, std::size_t n, unsigned char* out) {
  std::size_t written = 0;
  std::uint32_t bits = 0;
  int nbits = 0;
  for (std::size_t i = 0; i < n; ++i) {
    signed char v = kBase64Values[in[i]];
    if (v < 0) {
      if (v == kSkip) continue;
      if (v == kEnd) break;
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    nbits += 6;
    if (nbits >= 8) {
      nbits -= 8;
      out[written++] = static_cast<unsigned char>((bits >> nbits) & 0xff);
    }
  }
  return written;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  auto n = decode_into(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       reinterpret_cast<unsigned char*>(out.data()));
  if (!n) return err("bad base64");
  out.resize(*n);
  return out;
}

Status<> decode_base64_in_place(std::string& text) {
  auto* bytes = reinterpret_cast<unsigned char*>(text.data());
  auto n = decode_into(bytes, text.size(), bytes);
  if (!n) return err("bad base64");
  text.resize(*n);
  return ok_status();
}

}  // namespace tivar::platform
