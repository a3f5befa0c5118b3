// The offline page when nothing listens for the app host at all (the sandbox without its
// stand-in server): the connection is refused, the page comes up, and it tries again by
// itself, which the test sees as a connection to port 443 once it starts listening there.
#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/e2e/page/screen.hpp"
#include "tests/e2e/page/shell_run.hpp"
#include "tests/fixtures/standin.hpp"

namespace tivar::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 90s;

// A listening socket on 127.0.0.1:443; -1 when that fails.
int listen_on_https_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(443);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(OfflinePageRefused, ShowsTheOfflinePageAndComesBackToTheStartAddressByItself) {
  ShellRun shell;
  start_shell(shell, {},
              {{"TIVAR_SHARED_SIGNIN", "0"}, {"LANG", "fa_IR.UTF-8"}, {"LC_ALL", std::nullopt},
               {"LC_MESSAGES", std::nullopt}});
  ASSERT_GT(shell.pid, 0);

  const std::string png = make_temp_dir("screen") + "/offline-refused.png";
  bool shown = standin::wait_until(
      [&] {
        if (!shell_running(shell) || !screenshot(png).ok()) return false;
        auto share = colour_share(png, "#0b1220");
        return share.ok() && *share >= 0.1;
      },
      kDeadline, 300ms);
  std::error_code ec;
  std::filesystem::copy_file(png, std::string(TIVAR_PAGE_E2E_OUT) + "/offline-refused.png",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_TRUE(shown) << shell_stderr(shell);
  auto button = colour_box(png, "#2f8f5b");
  ASSERT_TRUE(button.ok()) << button.error();
  EXPECT_TRUE(button->has_value());

  int listener = listen_on_https_port();
  ASSERT_GE(listener, 0) << "cannot listen on 127.0.0.1:443";
  pollfd p{listener, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count()));
  EXPECT_EQ(ready, 1) << "no retry reached port 443";
  if (ready == 1) {
    int conn = ::accept(listener, nullptr, nullptr);
    if (conn >= 0) ::close(conn);
  }
  ::close(listener);
}

}  // namespace
}  // namespace tivar::e2e
