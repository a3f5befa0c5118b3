#include "manifest/access_check.hpp"

namespace tivar::manifest {
namespace {

bool any_glob(const std::vector<urlpattern::Glob>& globs, std::string_view label) {
  for (const auto& g : globs)
    if (urlpattern::glob_matches(g, label)) return true;
  return false;
}

bool grant_admits(const CommandGrant& g, const CallerPage& page, std::string_view window, std::string_view webview) {
  if (g.context.local != page.local) return false;
  if (!page.local && !(g.context.compiled && urlpattern::matches(*g.context.compiled, page.url))) return false;
  return any_glob(g.webviews, webview) || any_glob(g.windows, window);
}

bool any_grant(const GrantTable& table, std::string_view key, const CallerPage& page, std::string_view window,
               std::string_view webview) {
  auto it = table.find(key);
  if (it == table.end()) return false;
  for (const auto& g : it->second)
    if (grant_admits(g, page, window, webview)) return true;
  return false;
}

}  // namespace

AccessDecision check_call(const AccessControl& acl, std::string_view command_key, const CallerPage& page,
                          std::string_view window_label, std::string_view webview_label) {
  // A matching deny wins over every allow.
  if (!any_grant(acl.denied, command_key, page, window_label, webview_label) &&
      any_grant(acl.allowed, command_key, page, window_label, webview_label))
    return AccessDecision::allow();
  return AccessDecision::refuse(acl_refusal(command_key));
}

std::string acl_refusal(std::string_view command_key) {
  std::string refusal = "Command ";
  refusal += command_key;
  refusal += " not allowed by ACL";
  return refusal;
}

}  // namespace tivar::manifest
