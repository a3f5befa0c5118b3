// Starting a downloaded installer, once its size and signature have been checked.
#pragma once

#include <string>
#include <vector>

#include "platform/result.hpp"

namespace tivar::shell {

struct InstallerStart {
  std::string program;
  std::vector<std::string> args;
  bool no_window = false;  // the command interpreter opens no console window
};

// The program that runs the installer, chosen by its lower-cased file name.
InstallerStart installer_start_for(const std::string& path);

// Started and left running, output to the null device. Error: "Failed to start installer: {}".
Status<> start_installer(const std::string& path);

}  // namespace tivar::shell
