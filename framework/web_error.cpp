#include "framework/web_error.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace tivar::fw {

namespace {

using S = WebErrorStatus;

// libsoup 3's SoupSessionError, named by its quark so that we need not include libsoup.
enum SoupSessionErrorCode {
  kSoupParsing = 0,
  kSoupEncoding = 1,
  kSoupTooManyRedirects = 2,
  kSoupTooManyRestarts = 3,
  kSoupRedirectNoLocation = 4,
  kSoupRedirectBadUri = 5,
};

WebErrorStatus io_error_status(int code) {
  switch (code) {
    case G_IO_ERROR_CANCELLED: return S::operation_canceled;
    case G_IO_ERROR_TIMED_OUT: return S::timeout;
    case G_IO_ERROR_CONNECTION_REFUSED: return S::cannot_connect;
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE: return S::server_unreachable;
    case G_IO_ERROR_CONNECTION_CLOSED: return S::connection_reset;  // the same value as G_IO_ERROR_BROKEN_PIPE
    case G_IO_ERROR_NOT_CONNECTED: return S::disconnected;
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NOT_ALLOWED: return S::cannot_connect;
    case G_IO_ERROR_HOST_NOT_FOUND: return S::host_name_not_resolved;
    case G_IO_ERROR_INVALID_DATA: return S::error_http_invalid_server_response;
    default: return S::unexpected_error;
  }
}

}  // namespace

WebErrorStatus web_error_status(GQuark domain, int code) {
  if (domain == WEBKIT_NETWORK_ERROR) {
    switch (code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return S::operation_canceled;
      case WEBKIT_NETWORK_ERROR_TRANSPORT: return S::server_unreachable;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return S::server_unreachable;
      default: return S::unexpected_error;
    }
  }
  // The engine declined the load (replaced by another navigation, an address or a kind of
  // content it does not show): nothing failed that a retry would mend.
  if (domain == WEBKIT_POLICY_ERROR) return S::operation_canceled;
  if (domain == G_RESOLVER_ERROR) return S::host_name_not_resolved;
  if (domain == G_IO_ERROR) return io_error_status(code);
  if (domain == G_TLS_ERROR) {
    switch (code) {
      case G_TLS_ERROR_CERTIFICATE_REQUIRED: return S::client_certificate_contains_errors;
      case G_TLS_ERROR_NOT_TLS: return S::error_http_invalid_server_response;
      default: return S::certificate_is_invalid;
    }
  }
  if (domain == g_quark_from_static_string("soup-session-error-quark")) {
    switch (code) {
      case kSoupParsing:
      case kSoupEncoding: return S::error_http_invalid_server_response;
      case kSoupTooManyRedirects:
      case kSoupTooManyRestarts:
      case kSoupRedirectNoLocation:
      case kSoupRedirectBadUri: return S::redirect_failed;
      default: return S::unexpected_error;
    }
  }
  return S::unknown;
}

WebErrorStatus web_error_status_for_tls(unsigned flags) {
  if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return S::certificate_common_name_is_incorrect;
  if (flags & G_TLS_CERTIFICATE_EXPIRED) return S::certificate_expired;
  if (flags & G_TLS_CERTIFICATE_REVOKED) return S::certificate_revoked;
  return S::certificate_is_invalid;
}

}  // namespace tivar::fw
