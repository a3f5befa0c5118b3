// The boot language: the language the installer recorded for this user, read from the
// user's registry through the registry tool.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tivar::shell {

struct BootLanguageSettings {
  std::optional<std::string> product_name;
  std::optional<std::string> publisher;
  std::string identifier;
};

// "fa", "en", "ar", or "" when nothing usable was found. Never fails.
std::string detect_boot_language(const BootLanguageSettings& settings);

// The registry tool's output: the last white-space separated word as an unsigned 32-bit
// decimal ("+" allowed); nothing when it is not one.
std::optional<std::uint32_t> last_word_number(std::string_view output);

std::string language_for_langid(std::uint32_t langid);

}  // namespace tivar::shell
