#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/process.hpp"
#include "src/main/updater.hpp"

namespace tivar::shell {
namespace {

std::string lower_file_name(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

}  // namespace

InstallerStart installer_start_for(const std::string& path) {
  std::string name = lower_file_name(path);
  if (name.size() >= 4 && (name.ends_with(".exe") || name.ends_with(".msi"))) {
    // "start" takes the empty argument as the window title; what follows the path goes to
    // the installer.
    return {"cmd", {"/C", "start", "", path, "/S", "/UPDATE", "/R"}};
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
  auto run = platform::run_process(req);
  if (!run) return err("Failed to start installer: " + run.error());
  return ok_status();
}

Result<std::string> update_install(DownloadSlot& slot, const platform::SignatureTrust& trust) {
  Download d;
  {
    std::lock_guard<std::mutex> held(slot.lock);
    if (!slot.current) return err("no download in progress");
    d = *slot.current;
  }
  struct stat st {};
  if (::stat(d.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
      static_cast<std::uint64_t>(st.st_size) != d.written) {
    return err("incomplete download");
  }
  if (d.total != 0 && d.total != d.written) return err("size mismatch");
  // Never start what the page sent unless a trusted publisher signed it.
  if (auto verified = platform::verify_code_signature(d.path, trust); !verified) {
    // The page gets the fixed text; why goes to whoever reads the shell's output.
    std::fprintf(stderr, "[tivar-update] signature of %s not accepted: %s\n", path_as_text(d.path).c_str(),
                 verified.error().c_str());
    return err("installer signature not accepted");
  }
  auto started = start_installer(d.path);
  if (!started) return err(started.error());
  return path_as_text(d.path);
}

}  // namespace tivar::shell
