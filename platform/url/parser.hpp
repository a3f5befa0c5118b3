// The URL Standard's basic URL parser.
#pragma once

#include <string_view>

#include "platform/result.hpp"

namespace tivar::url {

struct Url;  // url.hpp

// Input is taken as UTF-8; ill-formed sequences read as U+FFFD. The error is a short
// description of why the input is no URL.
Result<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace tivar::url
