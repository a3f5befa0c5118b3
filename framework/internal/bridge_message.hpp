// The messages of one invoke call between the web process extension and the UI side, each
// one buffer with every field's length, so that no byte of what the page sent is lost or cut
// short. Plain C++ without GLib: the extension encodes calls and decodes replies, the UI side
// the other way round, tests fuzz both.
//
// The call:
//   byte 0        format, 1
//   byte 1        flags: 1 main frame, 2 current document, 4 raw-bytes payload
//   u32 LE, n     the calling document's own URL (n bytes)
//   u32 LE, n     the command name as the page gave it (n bytes, NUL bytes included)
//   the rest      the payload: JSON text, or the bytes of a Uint8Array / ArrayBuffer
// The reply to it:
//   byte 0        1 the call succeeded, 0 it failed
//   the rest      the JSON text of the value or of the error string, then one NUL byte, so
//                 that the web process hands the text to the page as it is
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tivar::fw::bridge {

inline constexpr const char* kInvokeMessage = "tivar-invoke";
inline constexpr const char* kReplyMessage = "tivar-reply";

struct InvokeFrame {
  std::string_view command;
  std::string_view document_url;
  bool main_frame = false;
  // The document was its frame's current one and no new load of the frame had begun.
  bool current_document = false;
  bool raw_bytes = false;
  std::span<const std::uint8_t> payload;
};

std::size_t encoded_size(const InvokeFrame& frame);
// Writes the frame into `out`, which holds exactly encoded_size(frame) bytes.
void encode_into(const InvokeFrame& frame, std::span<std::uint8_t> out);
std::vector<std::uint8_t> encode(const InvokeFrame& frame);

// The frame, viewing into `message`; nothing when the bytes are not exactly one frame.
std::optional<InvokeFrame> decode(std::span<const std::uint8_t> message);

struct ReplyFrame {
  bool ok = false;
  const char* json = nullptr;  // NUL-terminated, inside the message
};

// The reply's bytes up to its NUL byte, which the string keeps right after them.
std::string encode_reply(bool ok, std::string json);
// Nothing unless the bytes are a flag byte, text and a NUL byte at the end.
std::optional<ReplyFrame> decode_reply(std::span<const std::uint8_t> message);

// `text` as a JSON string, for the failures that the web process reports itself.
std::string json_string(std::string_view text);

}  // namespace tivar::fw::bridge
