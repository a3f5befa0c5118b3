#include "framework/web_error.hpp"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace tivar::fw {

namespace {

// libsoup 3's SoupSessionError, named by its quark so that we need not include libsoup.
enum SoupSessionErrorCode {
  kSoupParsing = 0,
  kSoupEncoding = 1,
  kSoupTooManyRedirects = 2,
  kSoupTooManyRestarts = 3,
  kSoupRedirectNoLocation = 4,
  kSoupRedirectBadUri = 5,
};

int io_error_status(int code) {
  switch (code) {
    case G_IO_ERROR_CANCELLED: return 14;
    case G_IO_ERROR_TIMED_OUT: return 7;
    case G_IO_ERROR_CONNECTION_REFUSED: return 12;
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE: return 6;
    case G_IO_ERROR_CONNECTION_CLOSED: return 10;  // the same value as G_IO_ERROR_BROKEN_PIPE
    case G_IO_ERROR_NOT_CONNECTED: return 11;
    case G_IO_ERROR_PROXY_FAILED:
    case G_IO_ERROR_PROXY_AUTH_FAILED:
    case G_IO_ERROR_PROXY_NOT_ALLOWED: return 12;
    case G_IO_ERROR_HOST_NOT_FOUND: return 13;
    case G_IO_ERROR_INVALID_DATA: return 8;
    default: return 16;
  }
}

}  // namespace

int web_error_status(GQuark domain, int code) {
  if (domain == WEBKIT_NETWORK_ERROR) {
    switch (code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return 14;
      case WEBKIT_NETWORK_ERROR_TRANSPORT: return 6;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return 6;
      default: return 16;
    }
  }
  // The engine declined the load (replaced by another navigation, an address or a kind of
  // content it does not show): nothing failed that a retry would mend.
  if (domain == WEBKIT_POLICY_ERROR) return 14;
  if (domain == G_RESOLVER_ERROR) return 13;
  if (domain == G_IO_ERROR) return io_error_status(code);
  if (domain == G_TLS_ERROR) {
    switch (code) {
      case G_TLS_ERROR_CERTIFICATE_REQUIRED: return 3;
      case G_TLS_ERROR_NOT_TLS: return 8;
      default: return 5;
    }
  }
  if (domain == g_quark_from_static_string("soup-session-error-quark")) {
    switch (code) {
      case kSoupParsing:
      case kSoupEncoding: return 8;
      case kSoupTooManyRedirects:
      case kSoupTooManyRestarts:
      case kSoupRedirectNoLocation:
      case kSoupRedirectBadUri: return 15;
      default: return 16;
    }
  }
  return 0;
}

int web_error_status_for_tls(unsigned flags) {
  if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return 1;
  if (flags & G_TLS_CERTIFICATE_EXPIRED) return 2;
  if (flags & G_TLS_CERTIFICATE_REVOKED) return 4;
  return 5;
}

}  // namespace tivar::fw
