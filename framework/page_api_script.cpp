// The page API script, compiled in from page_api.js.
#include <cstddef>
#include <string>

#include "framework/app_state.hpp"

namespace tivar::fw {

extern const unsigned char page_api_js[];
extern const std::size_t page_api_js_size;

std::string page_api_script() { return std::string(reinterpret_cast<const char*>(page_api_js), page_api_js_size); }

}  // namespace tivar::fw
