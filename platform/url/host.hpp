// The URL Standard's host parser and the pieces it is made of.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "platform/url/ip.hpp"

namespace tivar::url {

// Parses a host as it appears between "//" (and user information) and the port;
// the value is the host's serialisation. is_opaque is true for non-special schemes.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

// Domain to ASCII with beStrict false: UTS #46 non-transitional, bidi and joiner
// checks on, hyphen and DNS length checks off, then the forbidden domain code points.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace tivar::url
