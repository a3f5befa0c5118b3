#include "src/main/startup.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/env.hpp"
#include "platform/ui_language.hpp"

namespace tivar::shell {

StartMode scan_switches(const std::vector<std::string>& args) {
  bool state = false;
  bool signout = false;
  for (const auto& a : args) {
    if (a == "--tivar-signin-state") state = true;
    if (a == "--tivar-signout") signout = true;
  }
  if (state) return StartMode::signin_state;
  if (signout) return StartMode::signout;
  return StartMode::windowed;
}

void set_env_to_one(const std::string& name) {
  auto set = platform::env_set(name, "1");
  if (!set) {
    std::fprintf(stderr, "%s\n", set.error().c_str());
    std::abort();
  }
}

void apply_environment_defaults() {
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (!platform::env_raw(name)) set_env_to_one(name);
  }
}

std::string display_name_for(unsigned langid) {
  return (langid & 0x3FF) == 0x29 ? "\u0698\u06CC\u0644\u0648" : "Pelk";
}

std::string app_display_name() { return display_name_for(platform::user_ui_langid()); }

}  // namespace tivar::shell
