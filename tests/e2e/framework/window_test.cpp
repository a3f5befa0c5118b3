// Windows, their pages and the web view hook of the offline page.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "framework/native_webview.hpp"
#include "tests/e2e/framework/framework_e2e.hpp"

namespace fw_e2e {
namespace {

// Both the init script and the page append to window.__order, so the joined text gives their
// order. "init:object" also shows that window.__TIVAR_PAGE__ already existed when the init script
// ran.
TEST(FrameworkWindows, InitScriptsRunBeforeThePagesFirstScript) {
  auto win = open("main", fw::ExternalUrl{kMainPage},
                  "(window.__order = window.__order || []).push('init:' + typeof window.__TIVAR_PAGE__);");
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  EXPECT_EQ(fw::evaluate_js_wait(win->w, "return window.__order.join(',')").value(), "init:object,page");
}

TEST(FrameworkWindows, OwnPageIsServedAndPassesTheLocalGrant) {
  auto win = open("main", fw::AppPage{"index.html"});
  ASSERT_TRUE(win);
  wait_loaded(win->w, "tivar://localhost/index.html");
  EXPECT_EQ(fw::evaluate_js_wait(win->w, "return String(document.body.children.length)").value(), "0");
  EXPECT_EQ(invoke(win->w, "tivar_app_ready", "{}"), caller("tivar://localhost/index.html", true, "main"));
  EXPECT_EQ(fw::current_url(win->w).value(), "tivar://localhost/index.html");
}

TEST(FrameworkWindows, ARemotePageCannotOpenAnOwnPage) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  // Behind it a same-origin navigation, which is allowed: when that one is in, the first has
  // had its turn.
  ASSERT_TRUE(fw::evaluate_js_wait(win->w, "location.href = 'tivar://localhost/index.html';"
                                           "setTimeout(() => { location.href = 'main.html?next'; }, 300);"
                                           "return ''").ok());
  // Had the own page opened, the remote document would have been left along with its 300 ms timer,
  // and this wait would give up after 30 seconds on the wrong address.
  wait_loaded(win->w, kMainPage + "?next");
}

TEST(FrameworkWindows, LabelsAreUniqueAndAClosedWindowHasNoAddress) {
  auto win = open("private-a", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  auto again = fw::build_window(g_app, fw::WindowSettings{.label = "private-a"});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "a window with the label `private-a` already exists");
  // A copy of the handle, because win.reset() destroys the OpenWindow that holds it. That
  // destructor closes the window and polls until its label is gone, so the calls after it meet a
  // window that no longer exists and must return an error.
  fw::Window handle = win->w;
  EXPECT_TRUE(fw::set_inner_size(handle, 700, 500).ok());
  EXPECT_TRUE(fw::center(handle).ok());
  EXPECT_TRUE(fw::clear_browsing_data(handle).ok());
  win.reset();
  auto url = fw::current_url(handle);
  ASSERT_FALSE(url.ok());
  EXPECT_EQ(url.error(), "window not found");
  EXPECT_FALSE(fw::show(handle).ok());
}

TEST(FrameworkWindows, ClearingBrowsingDataForgetsWhatThePageStored) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  // max-age makes this a stored cookie rather than one that lives only for the session. Reading
  // both values back first proves that there is something to clear.
  ASSERT_EQ(fw::evaluate_js_wait(win->w, "localStorage.setItem('k', 'v'); document.cookie = 'c=1; max-age=3600';"
                                         "return localStorage.getItem('k') + ' ' + document.cookie").value(),
            "v c=1");
  ASSERT_TRUE(fw::clear_browsing_data(win->w).ok());
  // The new query lets wait_loaded tell the fresh document from the old one. With the address
  // unchanged it could match the page that is still showing and read its state too early.
  ASSERT_TRUE(fw::navigate(win->w, kMainPage + "?again").ok());
  wait_loaded(win->w, kMainPage + "?again");
  // String() turns the null of a missing key into "null", and the brackets make an empty cookie
  // list visible, hence "null []".
  EXPECT_EQ(fw::evaluate_js_wait(win->w, "return String(localStorage.getItem('k')) + ' [' + document.cookie + ']'").value(),
            "null []");
}

// A loopback port that nobody listens on any more.
int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still zero, so the kernel picks a free port. getsockname reads back which one, in
  // network byte order. The socket never listens, so a connection to the port is refused.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST(FrameworkWindows, FocusChangesReachTheWindowsListener) {
  auto a = open("private-a", fw::ExternalUrl{kMainPage});
  auto b = open("private-b", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(a && b);
  // Shared with the listener, which stays with the window after this call. Locals are destroyed in
  // reverse order, so this pointer goes before the windows close, and a late focus event must
  // still find a live object.
  auto seen = std::make_shared<Completions>();
  ASSERT_TRUE(fw::on_window_event(a->w, [seen](fw::WindowEvent e) {
                std::lock_guard lock(seen->mu);
                seen->seen.emplace_back(e == fw::WindowEvent::focused, 0);
                seen->cv.notify_all();
              }).ok());
  // The listener goes in after both windows are open, so the case counts on window a not having
  // the focus here: only then is focusing it a change that raises an event.
  ASSERT_TRUE(fw::focus(a->w).ok());
  auto got = seen->wait(1);
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(got.back().first);
  ASSERT_TRUE(fw::focus(b->w).ok());
  // The list is not emptied between the steps, so two entries are the gain from before and the
  // loss now. A repeated event would break the exact count.
  got = seen->wait(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got.back().first);
}

// A TCP port that accepts connections and never answers.
struct SilentServer {
  int fd = -1;
  int port = 0;
  SilentServer() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // There is no accept call. The kernel completes connections from the backlog by itself, so a
    // client connects and sends its request, then waits for an answer for as long as this object
    // lives.
    listen(fd, 8);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd); }
};

TEST(FrameworkNativeWebView, FailedNavigationsReachTheHookWithTheirStatus) {
  auto win = open("main", fw::ExternalUrl{kMainPage});
  ASSERT_TRUE(win);
  wait_loaded(win->w, kMainPage);
  auto done = std::make_shared<Completions>();
  // The hook is set only after the first page has loaded, so that the first entry in the list
  // belongs to the first row. It holds a share of the list because it outlives this call.
  ASSERT_TRUE(fw::with_native_webview(win->w, [done](fw::NativeWebView v) {
                fw::set_error_page_enabled(v, false);
                fw::on_navigation_completed(v, [done](bool ok, fw::WebErrorStatus status) {
                  std::lock_guard lock(done->mu);
                  done->seen.emplace_back(ok, fw::status_number(status));
                  done->cv.notify_all();
                });
              }).ok());
  struct Row {
    std::string url;
    std::pair<bool, int> want;
  };
  // The pair is success and status number. A name that does not resolve gives 13 and a refused
  // connection 12. A 404 is an answer, so it has no network error to number and gives 0, yet the
  // navigation still counts as failed.
  const std::vector<Row> rows = {
      {"https://evil" + std::string(tivar::config::kPlatformDomain) + "/", {false, 13}},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/", {false, 12}},
      // The stand-in answers 404 to what it has no page for: only the page itself counts.
      {kOrigin + "/fw/none", {false, 0}},
      {kOrigin + "/fw/broken-parts.html", {true, 0}},
      {kMainPage, {true, 0}},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].url);
    ASSERT_TRUE(fw::navigate(win->w, rows[i].url).ok());
    // Each navigation is waited for before the next starts and adds one entry, so entry i belongs
    // to row i: the third row waits for three entries. The size check catches a navigation that
    // reports twice.
    auto seen = done->wait(i + 1);
    ASSERT_EQ(seen.size(), i + 1) << testing::PrintToString(seen);
    EXPECT_EQ(seen[i], rows[i].want) << testing::PrintToString(seen);
  }

  // A navigation replaced by the next one before it answers: cancelled, 14.
  SilentServer silent;
  ASSERT_TRUE(fw::navigate(win->w, "http://127.0.0.1:" + std::to_string(silent.port) + "/").ok());
  // Gives the navigation time to get under way, so that the next one replaces a load in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(fw::navigate(win->w, kMainPage).ok());
  // With five rows, this waits for seven entries: index 5 is the cancelled load and index 6 the
  // page that replaced it.
  auto seen = done->wait(rows.size() + 2);
  ASSERT_EQ(seen.size(), rows.size() + 2) << testing::PrintToString(seen);
  EXPECT_EQ(seen[rows.size()], std::make_pair(false, 14));
  EXPECT_EQ(seen[rows.size() + 1], std::make_pair(true, 0));

  ASSERT_TRUE(fw::with_native_webview(win->w, [](fw::NativeWebView v) {
                fw::show_html(v, "<p id=x>offline &amp; away</p>", "");
              }).ok());
  // The text is polled because the new document may not be in place yet; until then the script
  // returns an empty string. The entity comes back as a plain "&", which shows that the string was
  // parsed as HTML.
  EXPECT_EQ(wait_for(win->w, "const x = document.getElementById('x'); return x ? x.textContent : ''",
                     "offline & away"),
            "offline & away");
}

}  // namespace
}  // namespace fw_e2e
