// The per-user shared directory that all of the platform's desktop apps compute alike, its
// sign-out stamp, and the clock of every shared sign-in time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::signin {

inline constexpr const char* kLockFileName = "device.lock";
inline constexpr const char* kStampFileName = "signed-out-at";

// Milliseconds since 1970-01-01 00:00 UTC; 0 before 1970.
std::int64_t now_ms();

// TIVAR_SIGNIN_DIR when set and not empty; else XDG_RUNTIME_DIR (or the temporary directory)
// joined with "tivar-signin-" and the hash of HOME. Reads the environment anew; creates nothing.
std::string shared_dir();

// The name below the base directory for a HOME value (none: unset or not UTF-8).
std::string shared_dir_name(const std::optional<std::string>& home);

// The stamp in dir's "signed-out-at"; 0 when it is missing, unreadable or malformed.
std::int64_t read_signed_out_at(const std::string& dir);

// Replaces dir's "signed-out-at" with "{stamp}\n". Callers hold the lock.
Status<> write_stamp(const std::string& dir, std::int64_t stamp);

// The stamp text rule on its own: optional sign, digits, within 64 bits, white space around.
std::int64_t parse_stamp(std::string_view text);

// mkdir -p, new directories private to the user. Error: the system's failure text. A directory
// that is not the user's, or that others may write to, is refused, with a log line that says why.
Status<> create_dir_all(const std::string& dir);

}  // namespace tivar::signin
