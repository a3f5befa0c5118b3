#include "src/main/installer_start.hpp"

#include <filesystem>

#include "platform/ascii.hpp"
#include "platform/process.hpp"
#include "platform/signature.hpp"

namespace tivar::shell {
namespace {

std::string file_name(const std::string& path) {
  // As UTF-8 on every system: the narrow path constructor would use the Windows code page.
  std::u8string name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

std::optional<InstallerKind> installer_kind(std::string_view name) {
  if (platform::has_authenticode_suffix(name)) return InstallerKind::authenticode;
  if (platform::ascii_ends_with_lowercase(name, ".appimage")) return InstallerKind::appimage;
  if (platform::ascii_ends_with_lowercase(name, ".deb")) return InstallerKind::deb;
  return std::nullopt;
}

InstallerStart installer_start_for(const std::string& path) {
  auto kind = installer_kind(file_name(path));
  if (kind == InstallerKind::authenticode) {
    // "start" takes the empty argument as the window title; what follows the path goes to
    // the installer.
    return {"cmd", {"/C", "start", "", path, "/S", "/UPDATE", "/R"}, true};
  }
  if (kind == InstallerKind::appimage) return {path, {}};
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
