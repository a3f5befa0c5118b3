// The check every invoke call passes before its command runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "manifest/access_control.hpp"
#include "platform/urlpattern/urlpattern.hpp"

namespace tivar::manifest {

// Who is calling: one of the shell's own pages (served from its assets), or a remote page
// with the components of its URL as the URL parser gives them.
struct CallerPage {
  bool local = false;
  urlpattern::UrlParts url;
};

// Nothing when the call is admitted; otherwise the refusal "Command {key} not allowed by ACL".
// The key is the bare name for the shell's commands, "plugin:{module}|{command}" for the
// framework's. Every command a page invokes comes through here; none is exempted.
std::optional<std::string> check_call(const AccessControl& acl, std::string_view command_key, const CallerPage& page,
                                      std::string_view window_label, std::string_view webview_label);

}  // namespace tivar::manifest
