// The message the web process extension sends for one invoke call: one buffer, every
// field with its length, so that no byte of what the page sent is lost or cut short.
// Plain C++ without GLib: the extension encodes, the UI side decodes, tests fuzz both.
//
//   byte 0        format, 1
//   byte 1        flags: 1 main frame, 2 current document, 4 raw-bytes payload
//   u32 LE, n     the calling document's own URL (n bytes)
//   u32 LE, n     the command name as the page gave it (n bytes, NUL bytes included)
//   the rest      the payload: JSON text, or the bytes of a Uint8Array / ArrayBuffer
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tivar::fw::bridge {

inline constexpr const char* kInvokeMessage = "tivar-invoke";

struct InvokeFrame {
  std::string_view command;
  std::string_view document_url;
  bool main_frame = false;
  // The document was its frame's current one and no new load of the frame had begun.
  bool current_document = false;
  bool raw_bytes = false;
  std::span<const std::uint8_t> payload;
};

std::vector<std::uint8_t> encode(const InvokeFrame& frame);

// The frame, viewing into `message`; nothing when the bytes are not exactly one frame.
std::optional<InvokeFrame> decode(std::span<const std::uint8_t> message);

}  // namespace tivar::fw::bridge
