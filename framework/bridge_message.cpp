/*
 * Packs an invoke call into one byte buffer and unpacks it again, and does the same for the
 * one-byte-status reply that goes back. encode sizes the buffer with encoded_size and has
 * encode_into fill it, while decode walks the same layout with take_field and refuses whatever
 * does not fit. The views in a decoded frame point into the message, so the message must outlive
 * them.
 */
#include "framework/internal/bridge_message.hpp"

#include <algorithm>
#include <cstdio>

namespace tivar::fw::bridge {
namespace {

constexpr std::uint8_t kFormat = 1;
constexpr std::uint8_t kMainFrame = 1;
constexpr std::uint8_t kCurrentDocument = 2;
constexpr std::uint8_t kRawBytes = 4;
constexpr std::size_t kHeader = 2;

// Writes the length low byte first, then the bytes, and returns the position after them: a length
// of 300 goes out as 2C 01 00 00.
std::uint8_t* put_field(std::uint8_t* out, std::string_view field) {
  const auto n = static_cast<std::uint32_t>(field.size());
  for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<std::uint8_t>(n >> shift);
  return std::copy(field.begin(), field.end(), out);
}

// Reads a length-prefixed field at `at`, advancing it; nothing when it does not fit.
std::optional<std::string_view> take_field(std::span<const std::uint8_t> in, std::size_t& at) {
  // Callers keep `at` within the input, so this subtraction cannot wrap; comparing what remains
  // also avoids overflow in `at + n`.
  if (in.size() - at < 4) return std::nullopt;
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  at += 4;
  if (in.size() - at < n) return std::nullopt;
  std::string_view field(reinterpret_cast<const char*>(in.data() + at), n);
  at += n;
  return field;
}

}  // namespace

std::size_t encoded_size(const InvokeFrame& frame) {
  // The 8 is two four-byte lengths; the payload has none because it runs to the end. URL 10,
  // command 4 and payload 2 give 26.
  return kHeader + 8 + frame.document_url.size() + frame.command.size() + frame.payload.size();
}

// Nothing checks the room: `out` must hold at least encoded_size(frame) bytes.
void encode_into(const InvokeFrame& frame, std::span<std::uint8_t> out) {
  std::uint8_t* at = out.data();
  *at++ = kFormat;
  *at++ = static_cast<std::uint8_t>((frame.main_frame ? kMainFrame : 0) |
                                    (frame.current_document ? kCurrentDocument : 0) |
                                    (frame.raw_bytes ? kRawBytes : 0));
  at = put_field(at, frame.document_url);
  at = put_field(at, frame.command);
  std::copy(frame.payload.begin(), frame.payload.end(), at);
}

std::vector<std::uint8_t> encode(const InvokeFrame& frame) {
  std::vector<std::uint8_t> out(encoded_size(frame));
  encode_into(frame, out);
  return out;
}

std::optional<InvokeFrame> decode(std::span<const std::uint8_t> message) {
  if (message.size() < kHeader || message[0] != kFormat) return std::nullopt;
  const std::uint8_t flags = message[1];
  // An unknown flag bit, such as 8, rejects the whole message.
  if (flags & ~(kMainFrame | kCurrentDocument | kRawBytes)) return std::nullopt;
  std::size_t at = kHeader;
  auto url = take_field(message, at);
  if (!url) return std::nullopt;
  auto command = take_field(message, at);
  if (!command) return std::nullopt;
  InvokeFrame frame;
  frame.document_url = *url;
  frame.command = *command;
  frame.main_frame = flags & kMainFrame;
  frame.current_document = flags & kCurrentDocument;
  frame.raw_bytes = flags & kRawBytes;
  frame.payload = message.subspan(at);
  return frame;
}

std::string encode_reply(bool ok, std::string json) {
  json.insert(json.begin(), ok ? '\1' : '\0');
  return json;
}

std::optional<ReplyFrame> decode_reply(std::span<const std::uint8_t> message) {
  // The shortest reply is a status byte and the closing NUL, which lets the text be read as a C
  // string.
  if (message.size() < 2 || message[0] > 1 || message.back() != 0) return std::nullopt;
  return ReplyFrame{message[0] == 1, reinterpret_cast<const char*>(message.data() + 1)};
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace tivar::fw::bridge
