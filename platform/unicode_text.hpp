// The two Unicode facts that the system's own text rules need, without a Unicode library:
// UTF-8 decoding and the White_Space property. Both platforms use the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tivar::platform {

// The code point that starts at byte i, with i moved past it. For an ill-formed sequence:
// -1, with i moved past its maximal subpart (at least one byte), as the Unicode Standard's
// U+FFFD substitution counts them.
std::int32_t next_code_point(std::string_view text, std::size_t& i);

// The Unicode White_Space property (25 code points, stable since Unicode 6.3).
bool is_white_space(std::int32_t c);

// UTF-8 of one scalar value (or of a surrogate, for generalized UTF-8).
void append_utf8(std::string& out, std::uint32_t c);

}  // namespace tivar::platform
