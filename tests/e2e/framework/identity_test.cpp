// Who calls is the document that made the call: its own address, with every byte of the
// command's name; a document its frame is leaving calls as nobody.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/framework/framework_e2e.hpp"
#include "tests/fixtures/standin.hpp"

namespace fw_e2e {
namespace {

namespace sd = tivar::standin;
using namespace std::chrono_literals;

std::string page_text(const std::string& name) {
  std::ifstream in(std::string(TIVAR_SOURCE_DIR) + "/tests/e2e/framework/pages/fw/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Served by the stand-in: a target that keeps its answer back for a while, so that the
// leaving document's timers run while the load is under way; a page that no back-forward
// cache keeps, so that it is unloaded; and a navigation answered 204 No Content.
void script_pages() {
  const json html = {{"Content-Type", "text/html"}};
  ASSERT_TRUE(sd::set_replies({
      {"GET /fw/slow.html", {{"stall_headers_s", 0.3}, {"headers", html}, {"body", page_text("main.html")}}},
      {"GET /fw/leave-nostore.html",
       {{"headers", {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}}}, {"body", page_text("leave.html")}}},
      {"GET /fw/nocontent", {{"status", 204}}},
  }));
}

// A name is checked and dispatched as the whole byte string, so one with a NUL byte in it
// is no served name: the check refuses it.
TEST(FrameworkIdentity, ANameWithANulByteIsRefusedByTheCheck) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  struct Row {
    std::string name, want;
  };
  const std::vector<Row> rows = {
      {std::string("tivar_app_ready\0", 16), "refused by the check"},
      {std::string("tivar_app_ready\0evil", 20), "refused by the check"},
      {std::string("\0", 1), "refused by the check"},
      {std::string("plugin:app|version\0", 19), "refused by the check"},
      {"tivar_app_ready", "answered"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(json(row.name).dump());
    auto r = fw::evaluate_js_wait(
        win->w, "const cmd = " + json(row.name).dump() +
                    "; return await window.__TIVAR_PAGE__.core.invoke(cmd, {}).then(() => 'answered',"
                    " (e) => e === 'Command ' + cmd + ' not allowed by ACL' ? 'refused by the check' :"
                    " 'other: ' + JSON.stringify(e))");
    EXPECT_EQ(r.ok() ? *r : r.error(), row.want);
  }
}

// A page of a sub-domain (which the capability admits in "main") calls tivar_app_ready from
// one kind of place while it leaves for a page of the app host. Its calls from before the
// load are answered, with its own address; none made after the load began reaches the
// handler. A timer call is known to be late when it was made after the stand-in had read
// the target's request.
TEST(FrameworkIdentity, CallsOfADocumentItsFrameIsLeavingReachNoCommand) {
  script_pages();
  const std::string target = kOrigin + "/fw/slow.html";
  for (const std::string site : {"timer", "pagehide", "visibilitychange", "unload", "promise", "child"}) {
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE(site + " #" + std::to_string(round));
      forget_seen_calls();
      ASSERT_TRUE(sd::clear_log());
      const std::string leaving = std::string("https://sub.tivar.ir/fw/") +
                                  (site == "unload" ? "leave-nostore.html" : "leave.html") + "?site=" + site +
                                  "&to=" + target;
      auto win = open("main", fw::ExternalUrl{leaving});
      ASSERT_TRUE(win);
      wait_loaded(win->w, target);
      auto requested = sd::wait_for_request("GET", "/fw/slow.html", 30s);
      ASSERT_TRUE(requested);
      bool before = false;
      for (const auto& seen : seen_calls()) {
        SCOPED_TRACE(seen.tag);
        EXPECT_EQ(seen.document, leaving);
        EXPECT_NE(seen.tag, "after");
        // Both clocks are the machine's, in milliseconds; one more for rounding.
        if (seen.tag.starts_with("timer@")) {
          EXPECT_LE(std::stoll(seen.tag.substr(6)), requested->t + 1);
        }
        before = before || seen.tag == "before";
      }
      EXPECT_TRUE(before);
      if (HasFailure()) return;
    }
  }
}

// The rule has no cost for a document that its frame keeps: after a load that brought no
// new document, a same-document navigation, or a return to it from the back-forward cache,
// the page calls as itself again.
TEST(FrameworkIdentity, ADocumentItsFrameKeepsCallsAsItself) {
  script_pages();
  const std::string stay = kOrigin + "/fw/stay.html";
  struct Row {
    std::string what, act, address;
  };
  const std::vector<Row> rows = {
      {"a load answered 204", "location.href = '/fw/nocontent';", stay},
      {"history.pushState", "history.pushState({}, '', '/fw/pushed?x=1');", kOrigin + "/fw/pushed?x=1"},
      {"a fragment", "location.hash = 'h';", stay + "#h"},
      // WebKit keeps the page in its back-forward cache unless it is short of memory.
      {"back in history", "location.href = 'main.html?away';", stay},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(sd::clear_log());
    auto win = open("main", fw::ExternalUrl{stay});
    ASSERT_TRUE(win);
    wait_loaded(win->w, stay);
    ASSERT_TRUE(fw::evaluate_js_wait(win->w, row.act + " return ''").ok());
    if (row.what == "a load answered 204") {
      EXPECT_TRUE(sd::wait_for_request("GET", "/fw/nocontent", 30s));
    }
    if (row.what == "back in history") {
      wait_loaded(win->w, kMainPage + "?away");
      ASSERT_TRUE(fw::evaluate_js_wait(win->w, "history.back(); return ''").ok());
      wait_loaded(win->w, stay);
    }
    const std::string want = caller(row.address, true, "main");
    EXPECT_EQ(wait_for(win->w,
                       "return await window.__TIVAR_PAGE__.core.invoke('tivar_app_ready', {})"
                       ".then(v => 'ok ' + JSON.stringify(v), e => 'err ' + e)",
                       want),
              want);
  }
}

}  // namespace
}  // namespace fw_e2e
