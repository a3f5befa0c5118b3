// The check every invoke call passes before its command runs.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "manifest/access_control.hpp"
#include "platform/urlpattern/urlpattern.hpp"

namespace tivar::manifest {

// Who is calling: one of the shell's own pages (served from its assets), or a remote page
// with the components of its URL as the URL parser gives them.
struct CallerPage {
  bool local = false;
  urlpattern::UrlParts url;
};

// What the check says of one call: allowed, or refused with the text the call is answered with.
struct AccessDecision {
  bool allowed = false;
  std::string refusal;  // empty when allowed

  static AccessDecision allow() { return {true, {}}; }
  static AccessDecision refuse(std::string text) { return {false, std::move(text)}; }
  bool operator==(const AccessDecision&) const = default;
};

// Allowed, or refused with "Command {key} not allowed by ACL". The key is the bare name for
// the shell's commands, "plugin:{module}|{command}" for the framework's. Every command a page
// invokes comes through here; none is exempted.
AccessDecision check_call(const AccessControl& acl, std::string_view command_key, const CallerPage& page,
                          std::string_view window_label, std::string_view webview_label);

// The refusal's text, also for calls that are refused before the grants are looked at.
std::string acl_refusal(std::string_view command_key);

}  // namespace tivar::manifest
