// Calls from pages: who may call what, and how the answers come back.
#include <gtest/gtest.h>

#include "framework/events.hpp"
#include "tests/e2e/framework/framework_e2e.hpp"

namespace fw_e2e {
namespace {

// The payload is empty, so the address, main-frame flag and label in the answer cannot have come
// from the page's arguments.
TEST(FrameworkBridge, AdmittedPageGetsTheReplyWithTheCallerFromTheEngine) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  // Waiting for the load makes sure the calls below run in the target document and not in whatever
  // the window held before.
  wait_loaded(win->w, kMainPage);
  EXPECT_EQ(invoke(win->w, "tivar_app_ready", "{}"), caller(kMainPage, true, "main"));
  // Persian text shows that characters outside ASCII survive the way to the handler and back.
  EXPECT_EQ(invoke(win->w, "tts_speak", "{text: 'سلام'}"), "ok \"سلام\"");
  EXPECT_EQ(invoke(win->w, "plugin:app|version", "{}"), "ok \"2.4.0\"");
}

// The error texts tell the stages apart: "not allowed by ACL" when the name is refused for that
// window, "not found" for a name that gets past that check, and "returned no reply" when a call
// ends unanswered. The label matters: tivar_app_ready is refused for "tivar-game" but answered for
// "private-7".
TEST(FrameworkBridge, RefusalsAndUnservedNames) {
  struct Row {
    std::string label, cmd, args, want;
  };
  // The args are JavaScript source, not JSON text, so a row can pass a typed array. A bytes
  // payload has no keys, hence its own message when the command looks for text.
  const std::vector<Row> rows = {
      {"tivar-game", "tivar_app_ready", "{}", "err Command tivar_app_ready not allowed by ACL"},
      {"tivar-game", "plugin:app|version", "{}", "err Command plugin:app|version not allowed by ACL"},
      {"tivar-game", "plugin:window|set_size", "{}", "err Command plugin:window|set_size not allowed by ACL"},
      {"main", "plugin:window|set_size", "{}", "err Command plugin:window|set_size not allowed by ACL"},
      {"main", "no_such_command", "{}", "err Command no_such_command not allowed by ACL"},
      {"main", "ruvo_devtools", "{}", "err Command ruvo_devtools not found"},
      {"main", "tivar_signin_state", "{}", "err command tivar_signin_state returned no reply"},
      {"main", "tts_speak", "{}",
       "err invalid args `text` for command `tts_speak`: command tts_speak missing required key text"},
      {"main", "tts_speak", "new Uint8Array([1])",
       "err invalid args `text` for command `tts_speak`: command tts_speak expected a value for key text "
       "but the IPC call used a bytes payload"},
      {"main", "plugin:menu|new", "{}", "err plugin:menu|new: the menu module is not supported by this shell"},
      {"private-7", "tivar_app_ready", "{}", caller(kMainPage, true, "private-7")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label + " " + row.cmd + " " + row.args);
    // A window per row, because the label is part of the case. It closes at the end of the pass,
    // and its destructor waits until the label is free, so the next row can open "main" again.
    auto win = open(row.label, fw::ExternalUrl{kMainPage});
    // A failed ASSERT leaves the whole test, so the remaining rows do not run; the EXPECT below
    // lets them go on.
    ASSERT_TRUE(win);
    wait_loaded(win->w, kMainPage);
    EXPECT_EQ(invoke(win->w, row.cmd, row.args), row.want);
  }
}

TEST(FrameworkCommands, GrantedFrameworkCommandsAnswerForTheCallingWindow) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  struct Row {
    std::string cmd, args, want;
  };
  // Without a label the calling window is meant, while 'nobody' names one that is not open. The
  // join row also checks normalising: '/a' and 'b/../c' make '/a/b/../c', which shortens to
  // '/a/c'.
  const std::vector<Row> rows = {
      {"plugin:app|name", "{}", "ok \"Tivar-pelk\""},
      {"plugin:app|identifier", "{}", "ok \"io.tivar.desktop.pelk\""},
      {"plugin:window|title", "{}", "ok \"framework main\""},
      {"plugin:window|is_decorated", "{}", "ok true"},
      {"plugin:window|title", "{label: 'nobody'}", "err window not found"},
      {"plugin:path|join", "{paths: ['/a', 'b/../c']}", "ok \"/a/c\""},
      {"plugin:path|basename", "{path: '/x/y.txt', ext: '.txt'}", "ok \"y\""},
      {"plugin:event|emit_to", "{target: 5, event: 'x'}",
       "err invalid args `target` for command `plugin:event|emit_to`: expected a label"},
      {"plugin:event|listen", "{event: 'bad name', handler: 1}", "err invalid event name `bad name`"},
      {"plugin:image|new", "{}", "err plugin:image|new: the image module is not supported by this shell"},
      {"plugin:webview|internal_toggle_devtools", "{}", "err developer tools are not available in this shell"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cmd + " " + row.args);
    EXPECT_EQ(invoke(win->w, row.cmd, row.args), row.want);
  }
  // Only the opening bracket is compared: the answer must be an array, but its entries are left
  // open.
  EXPECT_EQ(invoke(win->w, "plugin:window|get_all_windows", "{}").substr(0, 4), "ok [");
}

TEST(FrameworkBridge, OnlyTheMainFrameHoldsThePageApi) {
  struct Row {
    std::string frame, want;
  };
  const std::string same = kOrigin + "/fw/frame.html";
  // The same-origin frame calls through its parent, so the expected caller is the parent's
  // address, query included, and it counts as the main frame.
  const std::string parent_of_same = kOrigin + "/fw/parent.html?frame=" + same;
  const std::vector<Row> rows = {
      {"https://outside.test/fw/frame.html", "no page API"},
      {"https://sub.tivar.ir/fw/frame.html", "no page API"},  // a sub-domain a grant admits
      {same, caller(parent_of_same, true, "main")},         // through the parent: the parent calls
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.frame);
    const std::string parent = kOrigin + "/fw/parent.html?frame=" + row.frame;
    auto win = open("main", fw::ExternalUrl{parent});
    ASSERT_TRUE(win);
    // The frame reports in its own time, so the parent is polled; until the list exists the script
    // returns an empty string. As reports are joined with '|', a match also means there was just
    // one.
    EXPECT_EQ(wait_for(win->w, "return window.frameReports ? window.frameReports.join('|') : ''", row.want),
              row.want);
  }
}

TEST(FrameworkBridge, RawBytesReachTheHandlerAsBytes) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  // 0 and 255 are the telling values: 0 would end a C string and 255 never occurs in UTF-8, so a
  // detour through text would damage them.
  EXPECT_EQ(invoke(win->w, "tivar_update_chunk", "new Uint8Array([0, 1, 255])"), "ok {\"bytes\":[0,1,255]}");
  EXPECT_EQ(invoke(win->w, "tivar_update_chunk", "new Uint8Array([9, 8, 7]).buffer"), "ok {\"bytes\":[9,8,7]}");
  // A plain array of numbers stays JSON, so the handler can tell [1,2] from two raw bytes.
  EXPECT_EQ(invoke(win->w, "tivar_update_chunk", "[1, 2]"), "ok {\"json\":[1,2]}");
}

TEST(FrameworkBridge, AReplyFromABlockingJobReachesThePage) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  // A reply that comes from the pool must not be taken for a missing one, the error the refusal
  // rows expect of tivar_signin_state.
  EXPECT_EQ(invoke(win->w, "tivar_signin_forget", "{}"), "ok \"from the blocking pool\"");
}

TEST(FrameworkEvents, AnEventReachesPageAndNativeListeners) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  // The script awaits the registration, so the listener is in place before the first emit. The
  // stop function is kept on window because a later script, with its own scope, has to call it.
  ASSERT_EQ(fw::evaluate_js_wait(win->w,
                                 "window.__seen = [];"
                                 "window.__stop = await window.__TIVAR_PAGE__.event.listen('tivar://update-progress',"
                                 "  (e) => window.__seen.push(e.event + ' ' + JSON.stringify(e.payload)));"
                                 "return 'listening';")
                .value(),
            "listening");
  std::mutex mu;
  std::condition_variable cv;
  std::vector<json> native;
  auto id = fw::listen(g_app, "tivar://update-progress", [&](const json& p) {
    std::lock_guard lock(mu);
    native.push_back(p);
    cv.notify_all();
  });
  fw::emit(g_app, "tivar://update-progress", {{"received", 1}, {"total", 4}, {"percent", 25}});
  // nlohmann::json keeps object keys sorted, so percent comes first here although it is given last
  // in the emit.
  const std::string want = "tivar://update-progress {\"percent\":25,\"received\":1,\"total\":4}";
  EXPECT_EQ(wait_for(win->w, "return window.__seen.join('|')", want), want);
  {
    std::unique_lock lock(mu);
    // The predicate covers an event that arrived before this wait began; after ten seconds without
    // one, the size check below fails with 0.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return !native.empty(); });
    ASSERT_EQ(native.size(), 1u);
    EXPECT_EQ(native[0]["percent"], 25);
  }
  fw::unlisten(g_app, id);

  // After unlisten nothing more arrives: the next event behind it in the loop's order does.
  ASSERT_EQ(fw::evaluate_js_wait(win->w,
                                 "await window.__stop();"
                                 "await window.__TIVAR_PAGE__.event.listen('tivar://other',"
                                 "  (e) => window.__seen.push(e.event));"
                                 "return 'switched';")
                .value(),
            "switched");
  fw::emit(g_app, "tivar://update-progress", {{"received", 2}, {"total", 4}, {"percent", 50}});
  fw::emit(g_app, "tivar://other", nullptr);
  // Had the stopped listener still run, its entry with percent 50 would stand between these two,
  // and the poll would end with that longer text instead. This shows an absence without a fixed
  // sleep.
  EXPECT_EQ(wait_for(win->w, "return window.__seen.join('|')", want + "|tivar://other"), want + "|tivar://other");
}

}  // namespace
}  // namespace fw_e2e
