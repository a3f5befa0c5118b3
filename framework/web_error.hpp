// The engine's load errors as web error status numbers, so the offline page shows the same
// codes on every platform: 0 unknown, 1 certificate name wrong, 2 certificate expired,
// 3 client certificate errors, 4 certificate revoked, 5 certificate invalid, 6 server
// unreachable, 7 timeout, 8 invalid server response, 9 connection aborted, 10 connection
// reset, 11 disconnected, 12 cannot connect, 13 host name not resolved, 14 cancelled,
// 15 redirect failed, 16 unexpected error.
#pragma once

#include <glib.h>

namespace tivar::fw {

int web_error_status(GQuark domain, int code);
// GTlsCertificateFlags of a failed certificate check.
int web_error_status_for_tls(unsigned flags);

}  // namespace tivar::fw
