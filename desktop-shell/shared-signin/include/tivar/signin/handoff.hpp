// The start-up hand-off: renew the shared sign-in with the platform and turn it into a
// one-time ticket that signs the main window in on its first page.
#pragma once

#include <string>
#include <string_view>

namespace tivar::signin {

enum class StartReason { no_record, refused, offline, busy, no_vault };

std::string_view start_reason_word(StartReason reason);

// The main window's first address: the hand-off page, or the start address unchanged.
// Never fails; writes exactly one "start: …" line.
std::string start_handoff(const std::string& start_url);

}  // namespace tivar::signin
