// Addresses that a web view cannot show (mailto:, tel:, an application's own scheme) go to
// the program that the desktop has registered for their scheme, and the page stays: the
// navigation is refused before it starts, so the page and its loads are not touched.
#pragma once

#include <string_view>

namespace tivar::fw {

struct WindowRec;

// The schemes a web view shows itself, the own pages' scheme among them; `scheme` in lower
// case, as the address parser leaves it.
bool web_view_shows_scheme(std::string_view scheme);

void connect_external_schemes(WindowRec& rec);

}  // namespace tivar::fw
