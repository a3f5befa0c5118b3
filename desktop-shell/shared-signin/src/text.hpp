// Small text rules shared by the stamp reader, the record and the hand-off address.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tivar::signin {

bool is_valid_utf8(std::string_view text);

// Leading and trailing Unicode White_Space removed; bytes that are not valid UTF-8 count
// as ordinary characters.
std::string_view trim_unicode_space(std::string_view text);

// UTF-16 code units of a UTF-8 text; none when the text is not valid UTF-8.
std::optional<std::size_t> utf16_length(std::string_view text);

}  // namespace tivar::signin
