// The command line of a Windows child process, made from its argument list.
#pragma once

#include <string>
#include <vector>

namespace tivar::platform {

// The program name, then each argument after one blank. An argument that is empty or holds a
// blank or a tab is enclosed in double quotes; backslashes before a double quote (and before
// the closing quote) are doubled and the double quote itself escaped, so that the C runtime's
// parser gives back the argument list.
std::string windows_command_line(const std::string& program, const std::vector<std::string>& args);

}  // namespace tivar::platform
