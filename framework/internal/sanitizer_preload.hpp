// Sanitizer builds only: the web process extension is instrumented like the rest, but the
// web process is WebKit's own executable, which does not load a sanitizer runtime by itself.
#pragma once

namespace tivar::fw {

// Puts the sanitizer runtimes this process runs with at the front of LD_PRELOAD, so that
// every process started from now on (WebKit's web processes among them) loads them first
// and can load the instrumented extension.
void preload_sanitizer_runtime_in_children();

}  // namespace tivar::fw
