// The engine's load errors as the web error status numbers the offline page shows.
#include <gtest/gtest.h>
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "framework/web_error.hpp"

namespace {

// Feeds error domain and code pairs to the mapping and compares the resulting status by its
// number. Both parts are needed, as the same code means different things in different domains.
// Certificate faults take a second route, from a set of flags instead of a code.
TEST(WebErrorStatus, EngineErrorsMapOntoTheSharedNumbers) {
  struct Row {
    const char* what;
    // A quark is a number GLib assigns to a string while the process runs, so these values cannot
    // be compile-time constants.
    GQuark domain;
    int code;
    int want;
  };
  // The soup rows name their domain by its string, since the same string gives the same quark
  // throughout the process; this avoids including libsoup's header for it. The last row uses a
  // domain the mapping does not know and expects 0.
  const Row rows[] = {
      {"cancelled", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, 14},
      {"replaced by a policy change", WEBKIT_POLICY_ERROR,
       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, 14},
      {"an address the engine cannot show", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, 14},
      {"content the engine cannot show", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, 14},
      {"a restricted port", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, 14},
      {"another policy failure", WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FAILED, 14},
      {"transport", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, 6},
      {"unknown protocol", WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, 16},
      {"name not resolved", G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, 13},
      {"refused", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, 12},
      {"timed out", G_IO_ERROR, G_IO_ERROR_TIMED_OUT, 7},
      {"unreachable", G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, 6},
      {"closed by the server", G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, 10},
      {"client certificate", G_TLS_ERROR, G_TLS_ERROR_CERTIFICATE_REQUIRED, 3},
      {"bad certificate", G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, 5},
      {"redirect loop", g_quark_from_static_string("soup-session-error-quark"), 2, 15},
      {"unparsable reply", g_quark_from_static_string("soup-session-error-quark"), 0, 8},
      {"some other domain", g_quark_from_static_string("tivar-test-error"), 1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(tivar::fw::status_number(tivar::fw::web_error_status(row.domain, row.code)), row.want);
  }
}

TEST(WebErrorStatus, CertificateFlagsNameTheFirstFault) {
  // Flags can be combined, and one status has to be picked. Wrong identity together with expired
  // gives 1, although expired alone gives 2, so identity is looked at before expiry.
  EXPECT_EQ(tivar::fw::status_number(
                tivar::fw::web_error_status_for_tls(G_TLS_CERTIFICATE_BAD_IDENTITY | G_TLS_CERTIFICATE_EXPIRED)),
            1);
  EXPECT_EQ(tivar::fw::status_number(tivar::fw::web_error_status_for_tls(G_TLS_CERTIFICATE_EXPIRED)), 2);
  EXPECT_EQ(tivar::fw::status_number(tivar::fw::web_error_status_for_tls(G_TLS_CERTIFICATE_REVOKED)), 4);
  EXPECT_EQ(tivar::fw::status_number(tivar::fw::web_error_status_for_tls(G_TLS_CERTIFICATE_UNKNOWN_CA)), 5);
}

}  // namespace
