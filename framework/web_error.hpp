// The engine's load errors as web error statuses, numbered as the other platform's engine
// numbers them, so that the offline page shows the same codes everywhere.
#pragma once

#include <glib.h>

#include <cstdint>

namespace tivar::fw {

enum class WebErrorStatus : std::int32_t {
  unknown = 0,
  certificate_common_name_is_incorrect = 1,
  certificate_expired = 2,
  client_certificate_contains_errors = 3,
  certificate_revoked = 4,
  certificate_is_invalid = 5,
  server_unreachable = 6,
  timeout = 7,
  error_http_invalid_server_response = 8,
  connection_aborted = 9,
  connection_reset = 10,
  disconnected = 11,
  cannot_connect = 12,
  host_name_not_resolved = 13,
  operation_canceled = 14,
  redirect_failed = 15,
  unexpected_error = 16,
};

// The number a page shows, as on the other platform.
constexpr std::int32_t status_number(WebErrorStatus status) { return static_cast<std::int32_t>(status); }

// 1 to 5: what was wrong with a certificate.
constexpr bool is_certificate_error(WebErrorStatus status) {
  return status >= WebErrorStatus::certificate_common_name_is_incorrect &&
         status <= WebErrorStatus::certificate_is_invalid;
}

WebErrorStatus web_error_status(GQuark domain, int code);
// GTlsCertificateFlags of a failed certificate check.
WebErrorStatus web_error_status_for_tls(unsigned flags);

}  // namespace tivar::fw
