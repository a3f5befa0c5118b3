// The UI side's reading of what the web process sends for an invoke call: the frame, then
// the arguments with the nesting limit; and the web process's reading of the reply.
// Properties: a frame that decodes encodes to the same bytes; fields encoded decode to
// themselves; JSON that is taken nests no deeper than the limit and prints to text that
// reads back to the same value; a reply's text ends inside the message.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "framework/internal/bridge_message.hpp"
#include "framework/payload.hpp"

namespace {

namespace bridge = tivar::fw::bridge;
using nlohmann::json;

void require(bool holds) {
  if (!holds) std::abort();
}

std::size_t depth(const json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const json*, std::size_t>> todo{{&root, 0}};
  while (!todo.empty()) {
    auto [v, d] = todo.back();
    todo.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, d + 1);
    for (const auto& child : *v) todo.emplace_back(&child, d + 1);
  }
  return deepest;
}

void check_arguments(const bridge::InvokeFrame& frame) {
  if (frame.raw_bytes) return;  // the bytes are the payload as they are
  auto args = tivar::fw::parse_arguments(frame.command, frame.payload);
  if (!args) return;
  require(depth(*args) <= tivar::fw::kMaxPayloadDepth);
  const std::string text = args->dump();
  auto again =
      tivar::fw::parse_arguments(frame.command, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  require(again && *again == *args);
}

// The input cut into fields: flags, the lengths of the name and of the URL, then the name,
// the URL and the payload.
void check_fields(std::span<const std::uint8_t> in) {
  if (in.size() < 3) return;
  const std::uint8_t flags = in[0];
  auto rest = in.subspan(3);
  const std::size_t name_length = std::min<std::size_t>(in[1], rest.size());
  const std::size_t url_length = std::min<std::size_t>(in[2], rest.size() - name_length);
  auto chars = [](std::span<const std::uint8_t> s) {
    return std::string_view(reinterpret_cast<const char*>(s.data()), s.size());
  };
  bridge::InvokeFrame made{chars(rest.subspan(0, name_length)), chars(rest.subspan(name_length, url_length)),
                           (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0,
                           rest.subspan(name_length + url_length)};
  auto wire = bridge::encode(made);
  auto back = bridge::decode(wire);
  require(back && back->command == made.command && back->document_url == made.document_url &&
          back->main_frame == made.main_frame && back->current_document == made.current_document &&
          back->raw_bytes == made.raw_bytes &&
          std::equal(back->payload.begin(), back->payload.end(), made.payload.begin(), made.payload.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (auto frame = bridge::decode(in)) {
    auto wire = bridge::encode(*frame);
    require(std::equal(wire.begin(), wire.end(), in.begin(), in.end()));
    check_arguments(*frame);
  }
  check_fields(in);
  if (auto reply = bridge::decode_reply(in)) {
    require(reply->json == reinterpret_cast<const char*>(data + 1) && std::strlen(reply->json) < size - 1);
  }
  return 0;
}
