// The start address: the panel address the shell opens, and the same-host test that
// every panel address the shell is given has to pass.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"
#include "platform/url/url.hpp"

namespace tivar::shell {

// The compiled-in panel address.
std::string default_start_url();

// The same, parsed once. Error: "no panel address", when the compiled-in text does not parse.
const Result<url::Url>& default_start_address();

// The one same-host rule: scheme "https" and the panel address's host, both parsed;
// port, user information, path, query and fragment are not compared.
bool on_panel_host(const url::Url& address, const url::Url& panel);

// True when the text is UTF-8 and parses as a URL with scheme "https" and the default
// start address's host, compared in parsed form; the port and everything else is ignored.
bool is_panel_url(std::string_view address);

// The second element of args (the first after the program path), unchanged, when it is
// a panel address; else the default start address.
std::string choose_start_url(const std::vector<std::string>& args);

}  // namespace tivar::shell
