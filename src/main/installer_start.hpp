// Starting a downloaded installer, once its size and signature have been checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.hpp"

namespace tivar::shell {

enum class InstallerKind { authenticode, appimage, deb };

// By the name's suffix in any ASCII letter case: ".exe" and ".msi" carry an Authenticode
// signature, then ".appimage" and ".deb"; none for any other name.
std::optional<InstallerKind> installer_kind(std::string_view name);

struct InstallerStart {
  std::string program;
  std::vector<std::string> args;
  bool no_window = false;  // the command interpreter opens no console window
};

// The program that runs the installer, chosen by the kind of its file name.
InstallerStart installer_start_for(const std::string& path);

// Started and left running, output to the null device. Error: "Failed to start installer: {}".
Status<> start_installer(const std::string& path);

}  // namespace tivar::shell
