// The application's own page: the panel on the app host, shown in the main window. Some
// commands answer only it.
#pragma once

#include "framework/invoke.hpp"

namespace tivar::shell {

// https on the default start address's host (any port, path or query), in the window
// labelled "main": the window's current address and the calling document's own address
// both, since while a call is on its way the window may already be loading another page.
// Any thread; the window's address is asked for anew each time.
bool is_app_host_page(const fw::Call& call);

}  // namespace tivar::shell
