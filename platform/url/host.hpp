// The URL Standard's host parser and the pieces it is made of.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::url {

// Parses a host as it appears between "//" (and user information) and the port;
// the value is the host's serialisation. is_opaque is true for non-special schemes.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

// Domain to ASCII with beStrict false: UTS #46 non-transitional, bidi and joiner
// checks on, hyphen and DNS length checks off, then the forbidden domain code points.
Result<std::string> domain_to_ascii(std::string_view domain);

bool ends_in_a_number(std::string_view domain);
Result<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

using Ipv6 = std::array<std::uint16_t, 8>;
Result<Ipv6> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const Ipv6& address);  // without the brackets

}  // namespace tivar::url
