/*
 * Copies the embedded script by its explicit size, so the array needs no terminating NUL.
 */
#include "framework/internal/page_api_script.hpp"

#include <cstddef>

namespace tivar::fw {

extern const unsigned char page_api_js[];
extern const std::size_t page_api_js_size;

std::string page_api_script() { return std::string(reinterpret_cast<const char*>(page_api_js), page_api_js_size); }

}  // namespace tivar::fw
