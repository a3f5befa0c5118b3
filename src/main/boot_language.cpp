#include "src/main/boot_language.hpp"

#include <vector>

#include "platform/process.hpp"
#include "platform/unicode_text.hpp"

namespace tivar::shell {
namespace {

std::vector<std::string> company_candidates(const BootLanguageSettings& s) {
  std::vector<std::string> out;
  if (s.publisher) out.push_back(*s.publisher);
  auto first = s.identifier.find('.');
  if (first != std::string::npos) {
    auto second = s.identifier.find('.', first + 1);
    auto len = second == std::string::npos ? std::string::npos : second - first - 1;
    out.push_back(s.identifier.substr(first + 1, len));
  }
  return out;
}

}  // namespace

std::optional<std::uint32_t> last_word_number(std::string_view output) {
  // Invalid UTF-8 is never white space, so raw bytes can be split without decoding first.
  std::string_view word;
  std::size_t i = 0;
  std::size_t word_start = std::string_view::npos;
  while (i < output.size()) {
    std::size_t at = i;
    auto c = platform::next_code_point(output, i);
    bool space = c >= 0 && platform::is_white_space(c);
    if (space) {
      if (word_start != std::string_view::npos) word = output.substr(word_start, at - word_start);
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  if (word_start != std::string_view::npos) word = output.substr(word_start);
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : word) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(ch - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string language_for_langid(std::uint32_t langid) {
  switch (langid & 0x3FF) {
    case 0x29: return "fa";
    case 0x09: return "en";
    case 0x01: return "ar";
    default: return "";
  }
}

std::string detect_boot_language(const BootLanguageSettings& settings) {
  const std::string product = settings.product_name.value_or("");
  for (const auto& company : company_candidates(settings)) {
    auto run = platform::run_process({
        .program = "reg",
        .args = {"query", "HKCU\\Software\\" + company + "\\" + product, "/v", "Installer Language"},
        .stdin_mode = platform::Input::null_device,
        .stdout_mode = platform::Output::capture,
        .stderr_mode = platform::Output::capture,
        .no_window = true,
    });
    if (!run) continue;
    if (auto number = last_word_number(run->out)) return language_for_langid(*number);
  }
  return "";
}

}  // namespace tivar::shell
