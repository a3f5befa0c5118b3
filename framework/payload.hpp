// The arguments of an invoke call as the page sent them, read from the bridge's message.
// No GLib here either: this is the part of the bridge that page bytes reach first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.hpp"

namespace tivar::fw {

using Bytes = std::vector<std::uint8_t>;
// The arguments' JSON text as the page sent it, for a command that reads it itself (the
// application names those): a view into the bridge's message, valid until the call is
// answered. Large arguments are read where they stand instead of being copied.
struct JsonText {
  std::span<const std::uint8_t> text;
};
// A JSON object of arguments, raw bytes for a Uint8Array / ArrayBuffer, or the unread text.
using Payload = std::variant<nlohmann::json, Bytes, JsonText>;

// Far beyond any real call, and shallow enough that copying, printing or comparing a value
// (all recursive in the JSON library) cannot run out of stack.
inline constexpr std::size_t kMaxPayloadDepth = 256;

// The JSON text of a call's arguments, parsed. Text that nests arrays and objects deeper
// than kMaxPayloadDepth is refused before any value is built. Errors are the call's
// rejection. (Raw bytes need no reading: they are the payload as they are.)
Result<nlohmann::json> parse_arguments(std::string_view command, std::span<const std::uint8_t> json_text);

// Whether JSON text opens more than `limit` arrays and objects inside one another; strings
// are skipped. Stops at the first level past the limit.
bool nests_deeper_than(std::span<const std::uint8_t> json_text, std::size_t limit);

}  // namespace tivar::fw
