#include "src/main/installer_start.hpp"

#include <filesystem>

#include "platform/process.hpp"

namespace tivar::shell {
namespace {

std::string lower_file_name(const std::string& path) {
  // As UTF-8 on every system: the narrow path constructor would use the Windows code page.
  std::u8string name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
  std::string out(name.begin(), name.end());
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

InstallerStart installer_start_for(const std::string& path) {
  std::string name = lower_file_name(path);
  if (name.size() >= 4 && (name.ends_with(".exe") || name.ends_with(".msi"))) {
    // "start" takes the empty argument as the window title; what follows the path goes to
    // the installer.
    return {"cmd", {"/C", "start", "", path, "/S", "/UPDATE", "/R"}, true};
  }
  if (name.size() >= 9 && name.ends_with(".appimage")) return {path, {}};
  return {"xdg-open", {path}};
}

Status<> start_installer(const std::string& path) {
  InstallerStart start = installer_start_for(path);
  platform::ProcessRequest req;
  req.program = start.program;
  req.args = start.args;
  req.stdout_mode = platform::Output::null_device;
  req.stderr_mode = platform::Output::null_device;
  req.wait = false;
  req.no_window = start.no_window;
  auto run = platform::run_process(req);
  if (!run) return err("Failed to start installer: " + run.error());
  return ok_status();
}

}  // namespace tivar::shell
