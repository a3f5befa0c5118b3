// UTF-8 clean-up for parser input.
#pragma once

#include <string>
#include <string_view>

namespace tivar::url {

bool is_valid_utf8(std::string_view bytes);

// The Encoding Standard's UTF-8 decode, written back as UTF-8: each maximal ill-formed
// subsequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tivar::url
