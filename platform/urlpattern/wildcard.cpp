#include "platform/urlpattern/wildcard.hpp"

namespace tivar::urlpattern {

Wildcard make_wildcard(std::string_view pattern) {
  Wildcard w;
  size_t start = 0;
  for (;;) {
    size_t star = pattern.find('*', start);
    if (star == std::string_view::npos) {
      w.pieces.emplace_back(pattern.substr(start));
      return w;
    }
    w.pieces.emplace_back(pattern.substr(start, star - start));
    start = star + 1;
  }
}

bool wildcard_matches(const Wildcard& w, std::string_view text) {
  const auto& p = w.pieces;
  if (p.size() == 1) return text == p[0];
  const std::string& first = p.front();
  const std::string& last = p.back();
  if (text.size() < first.size() + last.size()) return false;
  if (!text.starts_with(first) || !text.ends_with(last)) return false;
  // Between the fixed head and tail, taking each middle piece at its leftmost place
  // leaves the most room for the rest, so no backtracking is needed.
  std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    size_t at = middle.find(p[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + p[i].size());
  }
  return true;
}

}  // namespace tivar::urlpattern
