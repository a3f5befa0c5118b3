// The Unicode facts that the system's own text rules need, without a Unicode library (the
// Windows build has none): UTF-8 decoding and checking, and the White_Space property. Both
// platforms use the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tivar::platform {

// The code point that starts at byte i, with i moved past it. For an ill-formed sequence:
// -1, with i moved past its maximal subpart (at least one byte), as the Unicode Standard's
// U+FFFD substitution counts them.
std::int32_t next_code_point(std::string_view text, std::size_t& i);

bool is_valid_utf8(std::string_view text);

// The Encoding Standard's UTF-8 decode, written back as UTF-8: each maximal ill-formed
// subsequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// UTF-16 code units of a UTF-8 text; none when the text is not valid UTF-8.
std::optional<std::size_t> utf16_length(std::string_view text);

// The Unicode White_Space property (25 code points, stable since Unicode 6.3).
bool is_white_space(std::int32_t c);

// Leading and trailing White_Space removed; bytes that are not valid UTF-8 count as
// ordinary characters.
std::string_view trim_unicode_space(std::string_view text);

// UTF-8 of one scalar value (or of a surrogate, for generalized UTF-8).
void append_utf8(std::string& out, std::uint32_t c);

}  // namespace tivar::platform
