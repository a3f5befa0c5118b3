// The offline page of any display name and start address: html_escape round-trips, the
// name shows escaped in the title and the heading, and the page's only script holds the
// address as a literal that reads back as the address.
//   input: display name, "\n", start address
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/main/offline_page.hpp"
#include "tests/fuzz/js_string.hpp"

namespace {

// Makes one pass from left to right and never rescans its output, so "&amp;lt;" gives "&lt;" and
// not "<". An ampersand that starts none of the four entities is copied as it is.
std::string unescape_html(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool matched = false;
    for (auto [entity, c] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        out += c;
        i += entity.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += text[i++];
  }
  return out;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // With no newline the whole input is the title. The address then has to be set empty explicitly,
  // since npos + 1 wraps to 0 and would select the whole input again.
  auto cut = input.find('\n');
  tivar::shell::OfflinePageArgs args{std::string(input.substr(0, cut)),
                                     cut == std::string_view::npos ? "" : std::string(input.substr(cut + 1))};

  const std::string title = tivar::shell::html_escape(args.title);
  if (title.find_first_of("<>\"") != std::string::npos || unescape_html(title) != args.title) std::abort();

  // Taken from the input's length, so a saved input replays with the same status, and both signs
  // occur: 12 bytes give -4972, 13 give 2947.
  const int32_t status = static_cast<int32_t>(size * 7919) - 100000;
  const std::string page = tivar::shell::offline_page_html(args, status);
  if (page.find("<title>" + title + "</title>") == std::string::npos) std::abort();
  if (page.find("<h1>" + title + "</h1>") == std::string::npos) std::abort();
  const std::string folded = lower(page);
  // Counted on the folded copy because HTML matches tag names without regard to case. "<!--"
  // inside a script can change where the parser ends it.
  if (count(folded, "<script") != 1 || count(folded, "</script") != 1 || count(folded, "<!--") != 0) std::abort();
  const std::string_view before = "<script>var U=", after = ";function go(){";
  auto start = page.find(before);
  if (start == std::string::npos) std::abort();
  start += before.size();
  // Searched from the end, as the address may itself contain this text and a first match would cut
  // the literal short.
  auto end = page.rfind(after);
  if (end == std::string::npos || end < start) std::abort();
  auto url = tivar::fuzz::read_js_string(std::string_view(page).substr(start, end - start));
  // An ill-formed address must still give a readable literal, but only well-formed UTF-8 can be
  // required to come back unchanged.
  if (!url || (tivar::fuzz::is_utf8(args.retry_url) && *url != args.retry_url)) std::abort();

  using tivar::fw::WebErrorStatus;
  if (tivar::shell::offline_page_after_navigation(args, false, WebErrorStatus::operation_canceled)) std::abort();
  if (tivar::shell::offline_page_after_navigation(args, true, WebErrorStatus{status})) std::abort();
  if (tivar::shell::offline_page_after_navigation(args, false, WebErrorStatus{status}) != page) std::abort();
  return 0;
}
