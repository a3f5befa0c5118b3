// The shared sign-in's one log line format.
#pragma once

#include <string_view>

namespace tivar::signin {

// "[tivar-signin] {text}\n" on standard error in one write. Never pass a secret or an
// underlying error text: only the words of the shared sign-in.
void log_line(std::string_view text);

}  // namespace tivar::signin
