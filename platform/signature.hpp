// Code-signature check of a downloaded installer before it may be started. On Windows the
// system verifies it (WinVerifyTrust, generic verification, no UI) and the trust bundle is
// not used. On Linux Authenticode files (PE and MSI, chosen by the ".exe" and ".msi" names)
// are verified with "osslsigncode verify" against the bundle; every other kind has no
// verifier and is refused.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace tivar::platform {

inline constexpr const char* kSystemTrustBundle = "/etc/ssl/certs/ca-certificates.crt";

// How long a check may take, revocation-list fetches included, before it counts as
// refused: about what a system revocation check allows its network requests.
inline constexpr std::chrono::seconds kSignatureCheckLimit{15};

// A name (or path) ending in ".exe" or ".msi", in any ASCII letter case: the kinds of file
// that carry an Authenticode signature.
bool has_authenticode_suffix(std::string_view name);

struct SignatureTrust {
  std::string ca_file = kSystemTrustBundle;  // PEM roots the signer's chain must end in
};

// Ok only when the primary signature is valid and its chain ends in `trust`; nested
// signatures count for nothing. The error says why not in one line (no verifier for the
// kind, the verifier missing, its refusal, or the time limit).
Status<> verify_code_signature(const std::string& path, const SignatureTrust& trust = {});

}  // namespace tivar::platform
