// Percent-encoding and -decoding with the URL Standard's encode sets.
#pragma once

#include <string>
#include <string_view>

namespace tivar::url {

// Each set holds the one before it: C0 control < fragment, query < special-query,
// query < path < userinfo < component < form-urlencoded.
enum class EncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  form_urlencoded,
};

// UTF-8 percent-encode: the input is UTF-8 text, so every byte of a non-ASCII code
// point is escaped and ASCII bytes follow the set.
void percent_encode_append(std::string& out, std::string_view input, EncodeSet set);
std::string percent_encode(std::string_view input, EncodeSet set);

// Percent-decode bytes: "%" and two hex digits become one byte, anything else stays.
std::string percent_decode(std::string_view input);

}  // namespace tivar::url
