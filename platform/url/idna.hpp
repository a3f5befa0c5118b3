// Internal to the URL parser: UTS #46 ToASCII through ICU, with the URL Standard's
// settings (non-transitional, bidi and joiner checks on, hyphen and DNS length checks off).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::url::idna {

// The converted name, or failure. Time is linear in the name's length.
Result<std::string> to_ascii(std::string_view domain);

// ICU's whole-name conversion in one call. ICU rewrites the rest of the name after every
// label it converts, so this is quadratic in the number of labels; to_ascii uses it only
// for short names.
Result<std::string> to_ascii_whole(std::string_view domain);

// What to_ascii does for long names: the name is cut at label separators into pieces of
// at least piece_bytes, each converted on its own, and the name-wide bidi rule is decided
// from the pieces. Same result as to_ascii_whole for every name; exposed for tests.
Result<std::string> to_ascii_in_pieces(std::string_view domain, std::size_t piece_bytes);

// A label with this many combining marks in a row (after mapping) keeps more than 1,000
// UTF-16 units however they compose, and ICU encodes no longer label: such a name fails
// at once, before ICU's normaliser sorts the marks in time quadratic in the run.
inline constexpr std::size_t kRefusedMarkRun = 1010;

}  // namespace tivar::url::idna
