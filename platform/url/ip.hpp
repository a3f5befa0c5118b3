// IPv4 and IPv6 hosts: the pieces of the host parser for addresses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::url {

bool ends_in_a_number(std::string_view domain);
Result<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

using Ipv6 = std::array<std::uint16_t, 8>;
Result<Ipv6> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const Ipv6& address);  // without the brackets

}  // namespace tivar::url
