#pragma once

#include <string_view>

#include "framework/window.hpp"

namespace tivar::shell {

// https on the default start address's host (any port, path or query), in the window
// labelled "main". Any thread; nothing is cached.
bool is_own_app_page(const fw::Window& window);

}  // namespace tivar::shell
