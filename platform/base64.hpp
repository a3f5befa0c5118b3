// Base64 decoding with the standard alphabet.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::platform {

// Blanks, tabs and line ends are skipped; the first "=" ends the text; trailing bits are
// dropped. Error: "bad base64".
Result<std::string> decode_base64(std::string_view text);

// Whether decode_base64 takes the text.
bool is_base64(std::string_view text);

// The same decoding for text too large to hold a second time: `take` gets the bytes in
// order, a piece of at most about 768 KiB at a time. Text that is not base64 ends with
// "bad base64" after the pieces before the fault (check is_base64 first when nothing may be
// handed on); an error of `take` ends the decoding and is returned.
Status<> decode_base64_each(std::string_view text, const std::function<Status<>(std::string_view)>& take);

}  // namespace tivar::platform
