// The shared sign-in's state in this process: whether it is switched on, and the last
// sign-out this process acted on.
#pragma once

#include <atomic>
#include <cstdint>

namespace tivar::signin {

// The last sign-out stamp this process acted on (ms since 1970). Written only by swaps.
inline std::atomic<std::int64_t> last_signed_out_seen{0};

// Off only when TIVAR_SHARED_SIGNIN, valid Unicode and trimmed of white space, is "0".
bool shared_signin_enabled();

}  // namespace tivar::signin
