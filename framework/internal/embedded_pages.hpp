// The own pages: the manifest's assets under the app scheme.
#pragma once

namespace tivar::fw {

struct AppState;

// On the application's web context, once.
void register_embedded_pages(AppState& s);

}  // namespace tivar::fw
