// Quoting a text as a JavaScript string literal for the scripts the shell writes into pages.
#pragma once

#include <string>
#include <string_view>

namespace tivar::shell {

// A double-quoted literal whose value is exactly `text` (UTF-8). Backslash, double quote,
// TAB, LF, CR and NUL get their short escapes; invisible, unassigned, private-use and
// separator characters (the space excepted) and combining characters are written \u{hex},
// so the literal reads the same in any editor and cannot be broken by a line separator.
// Everything else stays as it is. An invalid UTF-8 sequence is written as \u{fffd}.
std::string script_string_literal(std::string_view text);

// The same, with "<" also written \u{3c}, for a literal inside an HTML script element:
// no "</script>" or "<!--" can then appear in it.
std::string script_string_literal_in_html(std::string_view text);

}  // namespace tivar::shell
