// Base64 decoding with the standard alphabet.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::platform {

// Blanks, tabs and line ends are skipped; the first "=" ends the text; trailing bits are
// dropped. Error: "bad base64".
Result<std::string> decode_base64(std::string_view text);

// The same, into the front of `text` itself, which then holds the bytes; on an error its
// content is undefined.
Status<> decode_base64_in_place(std::string& text);

}  // namespace tivar::platform
