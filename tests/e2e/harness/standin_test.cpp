// The stand-in platform server: scripted replies, pages, the hand-off page, stalls, the log.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "tests/fixtures/standin.hpp"
#include "tivar/config.hpp"

namespace {

namespace sd = tivar::standin;
using nlohmann::json;
using tivar::platform::Output;

const std::string kOrigin = tivar::config::kAppOrigin;

class Standin : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against the script
  // or log of the one before.
  void SetUp() override {
    ASSERT_TRUE(sd::set_replies(json::object()).ok());
    ASSERT_TRUE(sd::clear_log().ok());
  }
};

TEST_F(Standin, AnswersAQueueInOrderAndKeepsItsLastReply) {
  // In these brace lists, a list of pairs that each start with a string becomes a JSON object, and
  // other lists become arrays. The value here is a list of two objects, so it is an array: the
  // queue.
  ASSERT_TRUE(sd::set_replies({{"POST /api/sso/ticket",
                                {{{"status", 401}},
                                 {{"status", 200}, {"body", {{"ticket", "t-0123456789abcdef"}}}}}}})
                  .ok());
  std::vector<long> statuses;
  std::vector<std::string> bodies;
  // Three requests meet two replies: 401, then 200, then 200 again, because the last reply is not
  // used up.
  for (int i = 0; i < 3; ++i) {
    auto reply = sd::http({.method = "POST", .url = kOrigin + "/api/sso/ticket", .body = "{}"});
    ASSERT_TRUE(reply.ok()) << reply.error();
    statuses.push_back(reply->status);
    bodies.push_back(reply->body);
  }
  EXPECT_EQ(statuses, (std::vector<long>{401, 200, 200}));
  // A body scripted as a JSON object goes out as compact JSON text.
  EXPECT_EQ(bodies[2], R"({"ticket":"t-0123456789abcdef"})");
  // Another method on the same path is not scripted.
  EXPECT_EQ(sd::http({.url = kOrigin + "/api/sso/ticket"})->status, 404);
}

TEST_F(Standin, LogsWhatEachRequestCarried) {
  // A key without a method answers the POST below. The body is given as a string here and not as
  // an object.
  ASSERT_TRUE(sd::set_replies({{"/api/auth/refresh", {{"status", 200}, {"body", "{}"}}}}).ok());
  auto reply = sd::http({.method = "POST",
                         .url = kOrigin + "/api/auth/refresh?x=1",
                         .body = R"({"refreshToken":"r1"})",
                         .headers = {"Content-Type: application/json", "User-Agent: probe/1"}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  // The lookup leaves out the query, while the logged path keeps it: "/api/auth/refresh" finds the
  // request for "/api/auth/refresh?x=1".
  auto logged = sd::requests_to("POST", "/api/auth/refresh");
  ASSERT_EQ(logged.size(), 1u);
  const auto& r = logged[0];
  EXPECT_EQ(r.path, "/api/auth/refresh?x=1");
  EXPECT_EQ(r.host, tivar::config::kAppHost);
  // The server name from the TLS handshake, logged apart from the Host header.
  EXPECT_EQ(r.sni, tivar::config::kAppHost);
  // Header names are looked up in lower case, although the request spelled them with capitals.
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("user-agent"), "probe/1");
  EXPECT_EQ(r.json_body(), json({{"refreshToken", "r1"}}));
  EXPECT_EQ(r.status, 200);
  // Control calls stay out of the log.
  EXPECT_TRUE(sd::requests_to("", "/__standin/log").empty());
}

TEST_F(Standin, ReadsChunkedBodies) {
  // With this header the client sends the body in chunks and no Content-Length, so the server must
  // read up to the closing chunk of size zero.
  auto reply = sd::http({.method = "POST",
                         .url = kOrigin + "/api/sso/client-session",
                         .body = R"({"ticket":"chunked"})",
                         .headers = {"Transfer-Encoding: chunked"}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  auto logged = sd::requests_to("POST", "/api/sso/client-session");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].header("transfer-encoding"), "chunked");
  // The log holds the joined payload without the chunk sizes.
  EXPECT_EQ(logged[0].body, R"({"ticket":"chunked"})");
}

TEST_F(Standin, ServesPagesByPath) {
  struct Row {
    std::string path;
    long status;
    std::string body_has;
    std::string type;
  };
  // The query does not affect which page is served, and "/app/games" gives the same page with or
  // without the final slash. A path without a page gets the JSON 404, and so does one that climbs
  // out of the page folder.
  const std::vector<Row> rows = {
      {"/", 200, "root page", "text/html; charset=utf-8"},
      {"/app/pelk?standalone=1", 200, "pelk page", "text/html; charset=utf-8"},
      {"/app/games", 200, "games page", "text/html; charset=utf-8"},
      {"/app/games/", 200, "games page", "text/html; charset=utf-8"},
      {"/app/site.css", 200, "teal", "text/css; charset=utf-8"},
      {"/app/missing", 404, "not scripted", "application/json"},
      {"/app/../../harness_test.cpp", 404, "not scripted", "application/json"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    // Without path_as_is the client would shorten "/app/../../harness_test.cpp" to
    // "/harness_test.cpp" before sending, and the server would never see the dots.
    auto reply = sd::http({.url = kOrigin + row.path, .path_as_is = true});
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->status, row.status);
    EXPECT_NE(reply->body.find(row.body_has), std::string::npos) << reply->body;
    EXPECT_EQ(reply->headers["content-type"], row.type);
  }
}

TEST_F(Standin, HandoffPageRedirectsOnlyToSameOriginPaths) {
  struct Row {
    std::string next;  // already percent-encoded
    std::string location;
  };
  // Only the first value decodes to a path on this origin. "//evil.example/x" starts with a slash
  // too, but a browser reads it as another host, so it falls back to "/" like the full address and
  // the empty value.
  const std::vector<Row> rows = {
      {"%2Fapp%2Fpelk%3Fstandalone%3D1%26sv%3D2.4.0.12", "/app/pelk?standalone=1&sv=2.4.0.12"},
      {"%2F%2Fevil.example%2Fx", "/"},
      {"https%3A%2F%2Fevil.example%2F", "/"},
      {"", "/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.next);
    // The "&" inside next has to be sent as %26, or it would end the parameter and cut off "sv".
    auto reply = sd::http({.url = kOrigin + "/api/sso/session?ticket=T%2B1&next=" + row.next});
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply->status, 302);
    EXPECT_EQ(reply->headers["location"], row.location);
    // The ticket goes into the cookie as it was sent, still encoded: T%2B1 and not T+1.
    EXPECT_EQ(reply->headers["set-cookie"], "standin_ticket=T%2B1; Path=/; Secure; HttpOnly");
  }
  // A scripted reply takes the page's place.
  ASSERT_TRUE(sd::add_replies({{"GET /api/sso/session", {{"status", 500}}}}).ok());
  EXPECT_EQ(sd::http({.url = kOrigin + "/api/sso/session?ticket=x&next=%2F"})->status, 500);
}

TEST_F(Standin, StalledHeadersAreLoggedBeforeTheClientGivesUp) {
  // The server holds the reply for 5 seconds and the client gives up after half a second, so the
  // request ends in curl's error 28, a timeout.
  ASSERT_TRUE(sd::set_replies({{"POST /api/auth/logout", {{"stall_headers_s", 5}}}}).ok());
  auto reply = sd::http({.method = "POST",
                         .url = kOrigin + "/api/auth/logout",
                         .body = R"({"everywhere":true})",
                         .timeout = std::chrono::milliseconds(500)});
  ASSERT_FALSE(reply.ok());
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(reply.error().rfind("curl 28:", 0), 0u) << reply.error();
  // The server is still sleeping on that reply, yet the request is in the log.
  auto logged = sd::requests_to("POST", "/api/auth/logout");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].body, R"({"everywhere":true})");
}

TEST_F(Standin, StalledBodyComesAfterTheStatusAndHeaders) {
  ASSERT_TRUE(sd::set_replies({{"POST /api/sso/client-session",
                                {{"stall_body_s", 5}, {"body", {{"token", "x"}}}}}})
                  .ok());
  // Runs the curl program so that what arrived before the timeout can be seen: "-D -" writes the
  // headers to stdout, and "-m 1" stops well within the 5 second stall.
  auto outcome = tivar::platform::run_process(
      {.program = "curl",
       .args = {"-sS", "-m", "1", "-D", "-", "-d", "{}", kOrigin + "/api/sso/client-session"},
       .stdout_mode = Output::capture,
       .stderr_mode = Output::capture});
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->exit_code, 28);  // timed out waiting for the body
  EXPECT_EQ(outcome->out.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << outcome->out;
  // The body {"token":"x"} is 13 bytes long; its length is announced although the body itself is
  // still held back.
  EXPECT_NE(outcome->out.find("Content-Length: 13\r\n"), std::string::npos);
  EXPECT_EQ(outcome->out.find("token"), std::string::npos);
}

TEST_F(Standin, ClosesAsScripted) {
  // Status 0 closes the connection without a reply, while "close" sends the full reply and
  // announces the end of the connection in a header.
  ASSERT_TRUE(sd::set_replies({{"/api/sso/ticket", {{"status", 0}}},
                               {"/api/auth/refresh", {{"status", 503}, {"close", true}}}})
                  .ok());
  auto dropped = sd::http({.method = "POST", .url = kOrigin + "/api/sso/ticket"});
  ASSERT_FALSE(dropped.ok());
  EXPECT_EQ(dropped.error().rfind("curl 52:", 0), 0u) << dropped.error();  // empty reply

  auto closed = sd::http({.method = "POST", .url = kOrigin + "/api/auth/refresh"});
  ASSERT_TRUE(closed.ok()) << closed.error();
  EXPECT_EQ(closed->status, 503);
  EXPECT_EQ(closed->headers["connection"], "close");
}

TEST_F(Standin, ReplaceDropsOldKeysAndMergeKeepsThem) {
  // add_replies() changes "/b" from 202 to 203 and leaves "/a" at 201. The later set_replies()
  // puts a whole new script in place, so "/a" falls back to 404.
  ASSERT_TRUE(sd::set_replies({{"/a", {{"status", 201}}}, {"/b", {{"status", 202}}}}).ok());
  ASSERT_TRUE(sd::add_replies({{"/b", {{"status", 203}}}}).ok());
  EXPECT_EQ(sd::http({.url = kOrigin + "/a"})->status, 201);
  EXPECT_EQ(sd::http({.url = kOrigin + "/b"})->status, 203);
  ASSERT_TRUE(sd::set_replies({{"/b", {{"status", 204}}}}).ok());
  EXPECT_EQ(sd::http({.url = kOrigin + "/a"})->status, 404);
  EXPECT_EQ(sd::http({.url = kOrigin + "/b"})->status, 204);

  // A script has to be a JSON object; the server refuses the array with 400, which comes back as
  // the call's error.
  auto bad = sd::set_replies(json::array({1, 2}));
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("status 400"), std::string::npos) << bad.error();
}

TEST_F(Standin, ReadyMadeScriptsAnswerEveryEndpoint) {
  struct Row {
    std::string file;
    long status;
  };
  const std::vector<Row> rows = {{"platform-ok.json", 200}, {"platform-down.json", 503}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    std::ifstream in(std::string(TIVAR_SOURCE_DIR) + "/tests/fixtures/replies/" + row.file);
    // With exceptions turned off, a file that is missing or not valid JSON gives a discarded
    // value, which the next check catches.
    auto script = json::parse(in, nullptr, false);
    ASSERT_FALSE(script.is_discarded());
    ASSERT_TRUE(sd::set_replies(script).ok());
    for (const char* path : {"/api/auth/refresh", "/api/sso/ticket", "/api/sso/client-session"}) {
      auto reply = sd::http({.method = "POST", .url = kOrigin + path, .body = "{}"});
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_EQ(reply->status, row.status) << path;
    }
  }
}

TEST_F(Standin, ReportEndpointTakesAnythingAndLogsIt) {
  // Nothing is scripted for this path, so the 204 is the endpoint's own answer.
  auto reply = sd::http({.method = "POST",
                         .url = "https://" + std::string(tivar::config::kSecondHost) +
                                "/__report/step1",
                         .body = R"({"seen":"ok"})"});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->status, 204);
  // Lets a page of any origin read the reply to its report.
  EXPECT_EQ(reply->headers["access-control-allow-origin"], "*");
  auto seen = sd::wait_for_request("POST", "/__report/step1", std::chrono::seconds(5));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->json_body()["seen"], "ok");
  EXPECT_EQ(seen->host, tivar::config::kSecondHost);
}

}  // namespace
