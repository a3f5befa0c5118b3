// The platform's hand-off page address, which signs a web view in with a one-time ticket.
#pragma once

#include <string>
#include <string_view>

namespace tivar::signin {

// Every byte but ASCII letters, digits and - . _ ~ as "%XX" (upper-case hex).
std::string percent_encode(std::string_view text);

// Any address or path reduced to a same-origin path that begins with exactly one "/". A path that
// could be read as another host ("\" or "/" after the leading "/", or a tab, CR or LF anywhere,
// also once percent-decoded) gives "/".
std::string normalize_next(std::string_view text);

// "{origin}/api/sso/session?ticket={}&next={}", both values percent-encoded.
std::string session_url(std::string_view ticket, std::string_view next);

}  // namespace tivar::signin
