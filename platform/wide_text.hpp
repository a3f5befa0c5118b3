// Windows only: every conversion between the system's UTF-16 and the UTF-8 text of the rest
// of the program happens here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tivar::platform {

// UTF-16 of UTF-8 text; each ill-formed sequence becomes U+FFFD. A surrogate written in
// generalized UTF-8 (as from_wide_raw makes it) comes back as that surrogate.
std::wstring to_wide(std::string_view utf8);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string from_wide(std::wstring_view utf16);

// UTF-8 of UTF-16 text; none when it holds an unpaired surrogate.
std::optional<std::string> from_wide_strict(std::wstring_view utf16);

// For the system's raw strings (environment values, paths): an unpaired surrogate is kept,
// written in generalized UTF-8, so that the text is not valid UTF-8 and to_wide restores it.
std::string from_wide_raw(std::wstring_view utf16);

}  // namespace tivar::platform
