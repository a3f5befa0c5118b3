// The user-interface language as a 16-bit language identifier (sub-language in the high
// 6 bits, primary language in the low 10), as the Windows shell sees it.
#pragma once

#include <cstdint>
#include <string_view>

namespace tivar::platform {

// From a POSIX locale name such as "fa_IR.UTF-8"; "C", "POSIX", empty and unknown
// names give en-US (0x0409), the system default.
std::uint16_t langid_from_locale(std::string_view locale);

inline constexpr std::uint16_t kLangidEnUs = 0x0409;

// The user's interface language: GetUserDefaultUILanguage on Windows; on Linux from
// LC_ALL, LC_MESSAGES and LANG, the first one set and not empty.
std::uint16_t user_ui_langid();

}  // namespace tivar::platform
