// Code-signature check of a downloaded installer before it may be started. On Windows the
// system verifies it (WinVerifyTrust, generic verification, no UI) and the trust bundle is
// not used. On Linux Authenticode files (PE and MSI, chosen by the ".exe" and ".msi" names)
// are verified with "osslsigncode verify" against the bundle; every other kind has no
// verifier and is refused.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace tivar::platform {

inline constexpr const char* kSystemTrustBundle = "/etc/ssl/certs/ca-certificates.crt";

struct SignatureTrust {
  std::string ca_file = kSystemTrustBundle;  // PEM roots the signer's chain must end in
};

// Ok only for a valid signature whose chain ends in `trust`. The error says why not
// (no verifier for the kind, the verifier missing, or the verifier's refusal).
Status<> verify_code_signature(const std::string& path, const SignatureTrust& trust = {});

}  // namespace tivar::platform
