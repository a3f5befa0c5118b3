#include "src/main/page_init_script.hpp"

#include <cstddef>

namespace tivar::shell {

// The generated file's bytes (page_init_script.cmake).
extern const unsigned char page_init_script_js[];
extern const std::size_t page_init_script_js_size;

std::string_view page_init_script() {
  return std::string_view(reinterpret_cast<const char*>(page_init_script_js), page_init_script_js_size);
}

}  // namespace tivar::shell
