/*
 * Checks the nesting of argument text in one flat scan, then parses it without exceptions, so that
 * bad input comes back as an error result.
 */
#include "framework/payload.hpp"

#include <string>

namespace tivar::fw {

bool nests_deeper_than(std::span<const std::uint8_t> json_text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const std::uint8_t c = json_text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped byte, so that \" does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[[" returns true at the third bracket.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // A stray closing bracket must not wrap the unsigned depth; the parser rejects such text
      // later.
      --depth;
    }
  }
  return false;
}

Result<nlohmann::json> parse_arguments(std::string_view command, std::span<const std::uint8_t> json_text) {
  const std::string prefix = "invalid args for command `" + std::string(command) + "`: ";
  if (nests_deeper_than(json_text, kMaxPayloadDepth)) {
    return err(prefix + "the payload nests deeper than " + std::to_string(kMaxPayloadDepth) + " levels");
  }
  auto parsed = nlohmann::json::parse(json_text.begin(), json_text.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return err(prefix + "the payload is not JSON");
  return parsed;
}

}  // namespace tivar::fw
