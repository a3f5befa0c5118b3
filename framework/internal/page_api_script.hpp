// The page API script, compiled in from page_api.js.
#pragma once

#include <string>

namespace tivar::fw {

std::string page_api_script();

}  // namespace tivar::fw
