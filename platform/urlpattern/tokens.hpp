// Internal: the pattern tokens of the supported subset, shared by the constructor-string
// parser and the component compiler.
#pragma once

#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace tivar::urlpattern::detail {

enum class TokenKind { character, escaped, asterisk, modifier, end };

struct Token {
  TokenKind kind;
  char value;
  size_t pos;  // index of the token's first byte in the input
};

// Ends with one `end` token. Groups, named groups, IPv6 brackets and non-ASCII bytes are
// outside the subset and make an error.
Result<std::vector<Token>> tokenize(std::string_view input);

}  // namespace tivar::urlpattern::detail
