#include "src/main/offline_page.hpp"

#include "src/main/script_literal.hpp"

namespace tivar::shell {
namespace {

constexpr std::string_view kStyle =
    "html,body{margin:0;height:100%;background:#0b1220;color:#e6edf6;"
    "font-family:Vazirmatn,\"Segoe UI\",Tahoma,sans-serif}"
    "main{min-height:100%;display:flex;flex-direction:column;align-items:center;"
    "justify-content:center;gap:14px;padding:24px;text-align:center}"
    "h1{font-size:22px;margin:0}"
    "p{margin:0;color:#9fb0c8;line-height:1.9;max-width:520px}"
    ".en{direction:ltr;font-size:13px;color:#7f8ea6}"
    "button{margin-top:8px;padding:10px 26px;border-radius:12px;border:none;background:#2f8f5b;"
    "color:#fff;font-size:15px;cursor:pointer}"
    "small{color:#56657d;direction:ltr}";

constexpr std::string_view kPersianLine =
    "به کارسازِ تیوار دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره میکوشیم.";
constexpr std::string_view kEnglishLine =
    "The Tivar server cannot be reached. Check the internet connection \u2014 we retry every 10 seconds.";
constexpr std::string_view kRetryButton = "دوباره بکوش · Retry";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(text, start);
  text = std::move(out);
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out(text);
  replace_all(out, "&", "&amp;");
  replace_all(out, "<", "&lt;");
  replace_all(out, ">", "&gt;");
  replace_all(out, "\"", "&quot;");
  return out;
}

std::string offline_error_text(int32_t status) {
  return "کدِ خطا · error " + std::to_string(status);
}

std::string offline_page_html(const OfflinePageArgs& args, int32_t web_error_status) {
  const std::string title = html_escape(args.title);
  std::string page;
  page.reserve(1400 + 2 * title.size() + 2 * args.retry_url.size());
  page += "<!doctype html><html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>";
  page += title;
  page += "</title><style>";
  page += kStyle;
  page += "</style></head><body><main><div style=\"font-size:44px\">\U0001f4e1</div><h1>";
  page += title;
  page += "</h1><p>";
  page += kPersianLine;
  page += "</p><p class=\"en\">";
  page += kEnglishLine;
  page += "</p><button id=\"r\">";
  page += kRetryButton;
  page += "</button><small>";
  page += html_escape(offline_error_text(web_error_status));
  page += "</small></main><script>var U=";
  page += script_string_literal_in_html(args.retry_url);
  page += ";function go(){location.replace(U)}document.getElementById(\"r\").onclick=go;setInterval(go,";
  page += std::to_string(kOfflineRetryMs);
  page += ");</script></body></html>";
  return page;
}

std::optional<std::string> offline_page_after_navigation(const OfflinePageArgs& args, bool ok,
                                                         fw::WebErrorStatus status) {
  if (ok || status == fw::WebErrorStatus::operation_canceled) return std::nullopt;
  return offline_page_html(args, fw::status_number(status));
}

}  // namespace tivar::shell
