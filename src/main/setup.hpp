// The setup step: everything that lives beside the page, made once when the loop starts.
#pragma once

#include <string>

#include "framework/app.hpp"
#include "platform/result.hpp"

namespace tivar::shell {

struct SetupArgs {
  std::string display_name;
  std::string start_url;
};

// The main window's script prefix: the panel address and the boot language as globals.
std::string main_window_prefix(const std::string& start_url, const std::string& boot_language);

// True when the text begins with the four bytes "http".
bool begins_with_http(const std::string& text);

Status<> setup(fw::App app, SetupArgs args);

}  // namespace tivar::shell
