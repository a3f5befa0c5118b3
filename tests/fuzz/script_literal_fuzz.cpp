// The script literal of any text reads back as that text (ill-formed UTF-8 as U+FFFD), in
// both forms, and the HTML form holds no "<".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/main/script_literal.hpp"
#include "tests/fuzz/js_string.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string literal = tivar::shell::script_string_literal(text);
  const std::string in_html = tivar::shell::script_string_literal_in_html(text);
  auto value = tivar::fuzz::read_js_string(literal);
  auto html_value = tivar::fuzz::read_js_string(in_html);
  if (!value || !html_value || *value != *html_value) std::abort();
  if (!tivar::fuzz::is_utf8(*value)) std::abort();
  if (tivar::fuzz::is_utf8(text) && *value != text) std::abort();
  if (in_html.find('<') != std::string::npos) std::abort();
  return 0;
}
