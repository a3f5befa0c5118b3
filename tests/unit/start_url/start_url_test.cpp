/*
 * Checks which address the window opens with. An address is accepted if it parses as https on
 * exactly the app's host; port, path and user part don't matter. The command line's second
 * argument is used if it passes that test, and otherwise the default start address is taken.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "src/main/start_url.hpp"
#include "tivar/config.hpp"

namespace {

using tivar::shell::choose_start_url;
using tivar::shell::is_panel_url;

// Held as std::string so that the tables can join it with literals using +.
const std::string kHost = tivar::config::kAppHost;
const std::string kDefault = tivar::config::kDefaultStartUrl;

TEST(StartUrl, DefaultIsHttpsOnTheAppHostWithThePanelPath) {
  EXPECT_EQ(tivar::shell::default_start_url(), "https://" + kHost + "/app/pelk?standalone=1&sv=2.4.0.12");
  EXPECT_TRUE(is_panel_url(kDefault));
}

TEST(StartUrl, PanelUrlComparesSchemeAndParsedHostOnly) {
  std::string upper_host = kHost;
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : upper_host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string address;
    bool accepted;
  } cases[] = {
      {"https://" + kHost + ":8443/other/path?x=1#frag", true},
      {"HTTPS://" + upper_host + "/app/pelk", true},
      {"https://user:secret@" + kHost + "/", true},
      {" https://" + kHost + "/app/pelk", true},  // leading blanks are ignored by the parser
      {"https://" + kHost + ".", false},  // a trailing dot is another host, byte for byte
      {"https://" + kHost.substr(0, 1) + "\t\n" + kHost.substr(1) + "/", true},  // tabs and newlines inside are dropped
      {"http://" + kHost + "/app/pelk", false},
      {"wss://" + kHost + "/", false},
      {"https://sub." + kHost + "/", false},
      {"https://" + std::string(tivar::config::kSecondHost) + "/", false},
      {"https://" + kHost + "@evil.example/", false},
      {"https://evil.example/" + kHost, false},
      {"https:" + kHost, true},  // special schemes take the host without slashes
      {"https://[::1]/", false},
      {"https://" + kHost + ":99999/", false},  // does not parse
      {"https://" + kHost + "/\xFF", false},  // no Unicode text, so no start address
      {"https://" + kHost + "/\xD8\xA7", true},
      {"--tivar-signout=1", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(is_panel_url(c.address), c.accepted);
  }
}

TEST(StartUrl, SecondArgumentIsKeptUnchangedWhenItIsAPanelUrl) {
  const std::string program = "/opt/tivar/tivar-pelk";
  // The leading blank, the upper-case scheme and %7E would change if the address were rebuilt from
  // its parsed parts, so equality shows that the typed text itself is returned.
  const std::string typed = " HTTPS://" + kHost + ":8443/App/%7Ex?a=b";
  // The first argument is the program path and isn't considered. The list may also be empty, so
  // its size has to be checked before the second is read.
  const struct {
    std::vector<std::string> args;
    std::string start;
  } cases[] = {
      {{program}, kDefault},
      {{}, kDefault},
      {{program, typed}, typed},
      {{program, "http://" + kHost + "/"}, kDefault},
      {{program, "--TIVAR-SIGNOUT"}, kDefault},
      {{program, "--tivar-signout "}, kDefault},
      {{program, "not a url", "https://" + kHost + "/"}, kDefault},  // only the second counts
      {{program, "https://" + kHost + "/a", "https://evil.example/"}, "https://" + kHost + "/a"},
  };
  for (const auto& c : cases) {
    // The size check keeps the trace from reading past the end in the rows with no second
    // argument.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(no argument)");
    EXPECT_EQ(choose_start_url(c.args), c.start);
  }
}

}  // namespace
