#include "src/main/offline_page.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/process.hpp"

namespace tivar::shell {
namespace {

namespace fs = std::filesystem;

const OfflinePageArgs kArgs{.title = "Pelk", .retry_url = "https://app.tivar.ir/app/pelk?standalone=1&sv=2.4.0.12"};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(HtmlEscape, EscapesEachSpecialCharacterOnce) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", ""},
      {"Pelk", "Pelk"},
      {"a<b> & \"c\" 'd'", "a&lt;b&gt; &amp; &quot;c&quot; 'd'"},
      {"&lt;", "&amp;lt;"},
      {"ژیلو", "ژیلو"},
  };
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(html_escape(in), out);
  }
}

TEST(OfflinePage, ErrorTextCarriesTheSignedStatus) {
  EXPECT_EQ(offline_error_text(13), "کدِ خطا · error 13");
  EXPECT_EQ(offline_error_text(0), "کدِ خطا · error 0");
  EXPECT_EQ(offline_error_text(-2), "کدِ خطا · error -2");
}

TEST(OfflinePage, ShownAfterEveryFailureButACancellation) {
  struct Row {
    bool ok;
    int32_t status;
    bool shown;
  };
  for (const Row row : {Row{true, 0, false}, Row{true, 6, false}, Row{false, 14, false}, Row{false, 0, true},
                        Row{false, 6, true}, Row{false, 13, true}, Row{false, -1, true}}) {
    SCOPED_TRACE(std::to_string(row.ok) + " " + std::to_string(row.status));
    auto page = offline_page_after_navigation(kArgs, row.ok, fw::WebErrorStatus{row.status});
    ASSERT_EQ(page.has_value(), row.shown);
    if (row.shown) {
      EXPECT_EQ(*page, offline_page_html(kArgs, row.status));
    }
  }
}

TEST(OfflinePage, DocumentHasTheFixedPartsInOrder) {
  const std::string page = offline_page_html(kArgs, 13);
  const std::vector<std::string> parts = {
      "<!doctype html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">",
      "<title>Pelk</title><style>",
      "background:#0b1220",
      "</style></head><body><main>",
      "<div style=\"font-size:44px\">\U0001f4e1</div>",
      "<h1>Pelk</h1>",
      "<p>به کارسازِ تیوار دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره میکوشیم.</p>",
      "<p class=\"en\">The Tivar server cannot be reached. Check the internet connection \u2014 we retry every 10 seconds.</p>",
      "<button id=\"r\">دوباره بکوش · Retry</button>",
      "<small>کدِ خطا · error 13</small></main>",
      "<script>",
      "</script></body></html>",
  };
  size_t at = 0;
  for (const auto& part : parts) {
    SCOPED_TRACE(part);
    size_t found = page.find(part, at);
    ASSERT_NE(found, std::string::npos);
    at = found + part.size();
  }
  EXPECT_EQ(at, page.size());
}

TEST(OfflinePage, TitleIsEscapedInTitleAndHeading) {
  const std::string page = offline_page_html({.title = "<b>\"A&B\"", .retry_url = kArgs.retry_url}, 7);
  EXPECT_EQ(count(page, "&lt;b&gt;&quot;A&amp;B&quot;"), 2u);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}


// Runs the page's script in node against a fake document.
std::optional<nlohmann::json> run_page(const std::string& page) {
  auto dir = fs::temp_directory_path() / ("tivar-offline-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "page.html", std::ios::binary) << page;
  auto run = platform::run_process({.program = "node",
                                    .args = {TIVAR_OFFLINE_PAGE_CHECK, (dir / "page.html").string()},
                                    .stdout_mode = platform::Output::capture,
                                    .stderr_mode = platform::Output::capture});
  fs::remove_all(dir);
  EXPECT_TRUE(run) << (run ? "" : run.error());
  if (!run) return std::nullopt;
  EXPECT_EQ(run->exit_code, 0) << run->err;
  return nlohmann::json::parse(run->out, nullptr, false);
}

TEST(OfflinePage, ScriptRetriesTheStartAddressOnClickAndEveryTenSeconds) {
  if (!platform::find_program("node")) GTEST_SKIP() << "node is not installed";
  const std::vector<std::string> addresses = {
      kArgs.retry_url,  // "&" stays an ampersand
      "https://app.tivar.ir/app/pelk?q=</script><script>alert(1)</script>&x=\"'\\",
      "https://app.tivar.ir/app/pelk?<!--&\u2028\u200c",
  };
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    auto report = run_page(offline_page_html({.title = "Pelk", .retry_url = address}, 13));
    ASSERT_TRUE(report && !report->is_discarded());
    EXPECT_EQ((*report)["scripts"], 1);
    EXPECT_EQ((*report)["U"], address);
    EXPECT_EQ((*report)["clickIsGo"], true);
    EXPECT_EQ((*report)["intervals"], nlohmann::json::parse(R"([{"ms":10000,"isGo":true}])"));
    EXPECT_EQ((*report)["replacedAtLoad"], 0);
    EXPECT_EQ((*report)["replaced"], nlohmann::json::array({address, address}));
  }
}

}  // namespace
}  // namespace tivar::shell
