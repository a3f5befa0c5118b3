#pragma once

#include <string_view>

#include "framework/invoke.hpp"

namespace tivar::shell {

// https on the default start address's host (any port, path or query), in the window
// labelled "main": the window's current address and the calling document's own address
// both, since while a call is on its way the window may already be loading another page.
// Any thread; nothing is cached.
bool is_own_app_page(const fw::Call& call);

}  // namespace tivar::shell
