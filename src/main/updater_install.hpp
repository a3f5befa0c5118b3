// The self-updater's last step: the downloaded installer checked and started.
#pragma once

#include <string>

#include "platform/result.hpp"
#include "platform/signature.hpp"
#include "src/main/download_slot.hpp"

namespace tivar::shell {

// Checks size and signature, then starts the installer; answers its path. The quit thread
// is the caller's business.
Result<std::string> update_install(DownloadSlot& slot, const platform::SignatureTrust& trust = {});

}  // namespace tivar::shell
