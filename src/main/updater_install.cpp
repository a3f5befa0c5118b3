#include "src/main/updater_install.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>

#include "src/main/installer_start.hpp"
#include "src/main/updater.hpp"

namespace tivar::shell {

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
