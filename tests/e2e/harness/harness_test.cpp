// What the sandbox gives a test: the platform's hosts on loopback behind a trusted test
// CA for every client the shell and its tests use, a fresh session, a Secret Service.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/config.hpp"

namespace {

namespace sd = tivar::standin;
using tivar::platform::Output;
using tivar::platform::run_process;

// A wildcard in a certificate stands for one label only, so the name two levels down is a case of
// its own beside "sub.".
std::vector<std::string> platform_hosts() {
  std::string domain = tivar::config::kPlatformDomain;
  return {tivar::config::kAppHost, tivar::config::kSecondHost, domain, "sub." + domain,
          "deep.sub." + domain};
}

// Standard error is appended to the output and a failed start becomes text too, so a comparison
// with "200" fails with the reason in the message. The exit code is not looked at.
std::string capture(const std::string& program, const std::vector<std::string>& args) {
  auto outcome = run_process({.program = program, .args = args,
                              .stdout_mode = Output::capture, .stderr_mode = Output::capture});
  if (!outcome) return "start failed: " + outcome.error();
  return outcome->out + outcome->err;
}

// glib-networking is what WebKitGTK's network process uses for TLS.
std::string gio_tls_get(const std::string& host) {
  // Returns the start of the status line, or "connect: " or "write: " followed by the error's
  // message, so the caller needs just one string comparison.
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, TRUE);
  GError* error = nullptr;
  GSocketConnection* conn =
      g_socket_client_connect_to_host(client, host.c_str(), 443, nullptr, &error);
  std::string result;
  if (conn == nullptr) {
    result = std::string("connect: ") + error->message;
    g_error_free(error);
  } else {
    std::string request = "GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(conn));
    if (!g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr,
                                   &error)) {
      result = std::string("write: ") + error->message;
      g_error_free(error);
    } else {
      // "HTTP/1.1 200" is exactly 12 characters. The buffer is zeroed and longer than that, so the
      // text stays terminated after a short read too; a read error shows up as a text that is too
      // short.
      char buf[16] = {};
      g_input_stream_read_all(g_io_stream_get_input_stream(G_IO_STREAM(conn)), buf, 12,
                              nullptr, nullptr, nullptr);
      result = buf;
    }
    // The two streams belong to the connection and are not released separately.
    g_object_unref(conn);
  }
  g_object_unref(client);
  return result;
}

// The same address goes through the in-process client, the curl program, Python and GIO, so a
// client that does not accept the test CA fails at its own check.
TEST(Sandbox, EveryClientTrustsEveryPlatformHost) {
  for (const auto& host : platform_hosts()) {
    SCOPED_TRACE(host);
    std::string url = "https://" + host + "/";
    auto reply = sd::http({.url = url});
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("root page"), std::string::npos);

    // The body is thrown away and -w prints the status alone. -sS hides the progress meter but
    // keeps error messages, which capture() then returns in place of a bare "200".
    EXPECT_EQ(capture("curl", {"-sS", "-o", "/dev/null", "-w", "%{http_code}", url}), "200");
    // urlopen raises an exception on a TLS failure or an HTTP error status, and the traceback then
    // lands in the compared text. end='' keeps a newline out of it.
    EXPECT_EQ(capture("python3", {"-c",
                                  "import sys, urllib.request\n"
                                  "print(urllib.request.urlopen(sys.argv[1]).status, end='')",
                                  url}),
              "200");
    EXPECT_EQ(gio_tls_get(host), "HTTP/1.1 200");
  }
}

TEST(Sandbox, LeavesLookalikeAndOutsideNamesUnresolved) {
  // "evil" is joined on without a dot, so this is a different domain that merely ends in the same
  // characters, not a sub-domain.
  std::string lookalike = std::string("evil") + tivar::config::kPlatformDomain;
  for (const std::string& host : {lookalike, std::string("example.com")}) {
    SCOPED_TRACE(host);
    auto reply = sd::http({.url = "https://" + host + "/"});
    ASSERT_FALSE(reply.ok());
    // rfind with position 0 tests for a prefix. curl's code 6 means that the host was not
    // resolved, so the request must stop at the name lookup; a refused connection or a TLS error
    // would not pass.
    EXPECT_EQ(reply.error().rfind("curl 6:", 0), 0u) << reply.error();
  }
}

// gio_tls_get on another port; "" when the TLS handshake was refused as a bad certificate.
std::string gio_tls_refusal(const std::string& host, int port) {
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, TRUE);
  GError* error = nullptr;
  GSocketConnection* conn =
      g_socket_client_connect_to_host(client, host.c_str(), static_cast<guint16>(port), nullptr,
                                      &error);
  std::string result = "connected";
  if (conn != nullptr) {
    // The handshake runs on first use.
    char byte = 0;
    // A result of zero or more means that the read got through the handshake, even if the server
    // sent nothing. A failure returns -1 and sets error.
    if (g_input_stream_read(g_io_stream_get_input_stream(G_IO_STREAM(conn)), &byte, 1, nullptr,
                            &error) >= 0) {
      result = "handshake passed";
    }
    g_object_unref(conn);
  }
  // The error may come from the connect or from the read, and both are judged here. Only a bad
  // certificate gives the empty string; another failure, such as a refused connection, keeps its
  // message and so cannot pass for a refusal of the certificate.
  if (error != nullptr) {
    result = g_error_matches(error, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE)
                 ? ""
                 : std::string("other error: ") + error->message;
    g_error_free(error);
  }
  g_object_unref(client);
  return result;
}

TEST(Sandbox, ExtraServersWithBadCertificatesAreRefused) {
  struct Row {
    std::string kind;
    std::string curl_says;
  };
  const std::vector<Row> rows = {
      {"expired", "certificate has expired"},
      {"wrong-name", "no alternative certificate subject name matches"},
      {"untrusted", "unable to get local issuer certificate"},
  };
  // Each row has a port of its own, 8443 to 8445, so no server has to bind a port that the one
  // before it has just given up.
  int port = 8443;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    auto server = sd::start_extra_server(port, row.kind);
    ASSERT_TRUE(server.ok()) << server.error();
    std::string url = std::string("https://") + tivar::config::kAppHost + ":" +
                      std::to_string(port) + "/";
    auto reply = sd::http({.url = url});
    ASSERT_FALSE(reply.ok());
    // Code 60 is curl's failure to verify the server's certificate and is the same for all three
    // kinds. The message checked next tells them apart.
    EXPECT_EQ(reply.error().rfind("curl 60:", 0), 0u) << reply.error();
    EXPECT_NE(capture("curl", {"-sS", url}).find(row.curl_says), std::string::npos);
    EXPECT_EQ(gio_tls_refusal(tivar::config::kAppHost, port), "");
    sd::stop_extra_server(*server);
    ++port;
  }
}

TEST(Sandbox, GivesAFreshSessionInsideItsTempDir) {
  std::string tmp = tivar::platform::env_raw("TIVAR_SANDBOX_TMP").value_or("");
  // With an empty value the prefix below would be just "/", and any absolute path would pass.
  ASSERT_FALSE(tmp.empty());
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_RUNTIME_DIR", "TMPDIR", "TIVAR_STANDIN_LOG"}) {
    SCOPED_TRACE(name);
    // The slash keeps out a sibling directory: with "/tmp/a" as the root, "/tmp/ab/home" does not
    // match "/tmp/a/". An unset variable becomes an empty string and fails.
    EXPECT_EQ(tivar::platform::env_raw(name).value_or("").rfind(tmp + "/", 0), 0u);
  }
  struct stat st {};
  ASSERT_EQ(stat(tivar::platform::env_raw("XDG_RUNTIME_DIR")->c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits. A runtime directory must be open
  // to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(tivar::platform::env_raw("DISPLAY").value_or("").empty());
  // The variable must be absent, not merely empty: a proxy would take the clients' requests away
  // from the loopback hosts.
  EXPECT_FALSE(tivar::platform::env_raw("https_proxy").has_value());
}

TEST(Sandbox, SecretServiceKeepsASecretInTheDefaultCollection) {
  // The entry with a null name ends the attribute list, just as the last nullptr ends the
  // arguments of the calls below.
  static const SecretSchema schema = {
      "ir.tivar.test.harness", SECRET_SCHEMA_NONE,
      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  GError* error = nullptr;
  ASSERT_TRUE(secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "harness",
                                         "s3cret", nullptr, &error, "account", "a", nullptr))
      << (error ? error->message : "");
  // A lookup that finds nothing returns null without setting an error, hence the separate "not
  // found" text.
  gchar* found = secret_password_lookup_sync(&schema, nullptr, &error, "account", "a", nullptr);
  ASSERT_NE(found, nullptr) << (error ? error->message : "not found");
  EXPECT_STREQ(found, "s3cret");
  // This wipes the memory before releasing it, which a plain g_free would not do.
  secret_password_free(found);
}

}  // namespace
