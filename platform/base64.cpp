#include "platform/base64.hpp"

#include <algorithm>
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

// What is carried from one piece of text to the next.
struct DecodeState {
  std::uint32_t bits = 0;
  int nbits = 0;
  bool ended = false;  // past the end mark
};

// Decodes `n` bytes of `in` into `out`, going on from `state`. The number of bytes, or
// nothing for text outside the alphabet.
std::optional<std::size_t> decode_into(const unsigned char* in, std::size_t n, unsigned char* out,
                                       DecodeState& state) {
  std::size_t written = 0;
  std::uint32_t& bits = state.bits;
  int& nbits = state.nbits;
  for (std::size_t i = 0; i < n && !state.ended; ++i) {
    signed char v = kBase64Values[in[i]];
    if (v < 0) {
      if (v == kSkip) continue;
      if (v == kEnd) {
        state.ended = true;
        break;
      }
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

bool is_base64(std::string_view text) {
  for (unsigned char c : text) {
    const signed char v = kBase64Values[c];
    if (v == kEnd) return true;
    if (v == kBad) return false;
  }
  return true;
}

Status<> decode_base64_each(std::string_view text, const std::function<Status<>(std::string_view)>& take) {
  constexpr std::size_t kTextPiece = 1 << 20;
  std::string out(std::min(kTextPiece, text.size()) / 4 * 3 + 3, '\0');
  DecodeState state;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at < text.size() && !state.ended; at += kTextPiece) {
    const std::size_t n = std::min(kTextPiece, text.size() - at);
    auto written = decode_into(in + at, n, reinterpret_cast<unsigned char*>(out.data()), state);
    if (!written) return err("bad base64");
    if (*written == 0) continue;
    if (auto taken = take({out.data(), *written}); !taken) return taken;
  }
  return ok_status();
}

Result<std::string> decode_base64(std::string_view text) {
  std::string out;
  auto done = decode_base64_each(text, [&](std::string_view bytes) {
    out += bytes;
    return ok_status();
  });
  if (!done) return err(done.error());
  return out;
}

}  // namespace tivar::platform
