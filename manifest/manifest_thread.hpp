// Builds the manifest on a thread of its own with an 8 MiB stack, which the caller joins at
// once: the tables are built by one long routine. Windows gives the main thread 1 MiB; here
// it gets the stack limit (usually 8 MiB as well), so the thread keeps both systems alike.
#pragma once

#include <cstddef>

#include "manifest/app_manifest.hpp"

namespace tivar::manifest {

inline constexpr std::size_t kManifestStackBytes = 8'388'608;

// Fatal when the thread cannot be made: "unable to create thread with 8MiB stack: " and the
// system's description on standard error, then abort.
AppManifest build_manifest_on_big_stack(const AssetTable& assets);

// Runs body(arg) on a new thread with a stack of kManifestStackBytes and waits for it; the
// same fatal failure.
void run_on_big_stack(void (*body)(void*), void* arg);

}  // namespace tivar::manifest
