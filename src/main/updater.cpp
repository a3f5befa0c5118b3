#include "src/main/updater.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <glib.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/base64.hpp"
#include "platform/fd.hpp"
#include "platform/os_error.hpp"
#include "platform/temp_dir.hpp"
#include "src/main/installer_start.hpp"

namespace tivar::shell {
namespace {

namespace fs = std::filesystem;

bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

using platform::UniqueFd;

struct OpenedDir {
  UniqueFd fd;
  std::string path;
};

// /tmp is shared: a directory that someone else made there, or a link to one, would let
// them swap the installer after its check or point our truncation at the user's files.
// `taken` says that something not ours holds the name, as opposed to a failure.
Result<OpenedDir> open_private_dir(const std::string& dir, bool& taken) {
  taken = false;
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0 && errno != ENOTDIR) return err(platform::os_error_text(errno));
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd.is_open()) {
    int e = errno;
    // A link, a file, or a directory that we may not even look into.
    taken = ::lstat(dir.c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid());
    return err(platform::os_error_text(e));
  }
  if (::fstat(fd.get(), &st) != 0) return err(platform::os_error_text(errno));
  if (st.st_uid != ::geteuid()) {
    taken = true;
    return err("update directory " + path_as_text(dir) + " is not this user's own");
  }
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return err(platform::os_error_text(errno));
  return OpenedDir{std::move(fd), dir};
}

std::string not_regular(const std::string& path) {
  return "update file " + path_as_text(path) + " is not a regular file";
}

// Opens `name` under `dir` (AT_FDCWD for a full path) for writing without following a
// link and without blocking, and keeps only a plain file of this user's with no other
// name: a FIFO, socket, device or directory gets an error instead of a hang, and truncating
// or appending never reaches a file that is also known elsewhere.
Result<UniqueFd> open_update_file(int dir, const std::string& name, const std::string& path, int flags) {
  struct stat st {};
  // Looked at before the open, so that no device is ever opened; the fstat below catches
  // what may have been put there in between.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    return err(not_regular(path));
  }
  UniqueFd fd(::openat(dir, name.c_str(), flags | O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd.is_open()) {
    int e = errno;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      return err(not_regular(path));
    }
    return err(platform::os_error_text(e));
  }
  if (::fstat(fd.get(), &st) != 0) return err(platform::os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return err(not_regular(path));
  // A file left there by someone else, or a second name of another file, is not ours to
  // empty or fill: its owner could change the installer after the signature check.
  if (st.st_uid != ::geteuid() || st.st_nlink != 1) {
    return err("update file " + path_as_text(path) + " is not this user's own");
  }
  return fd;
}

}  // namespace

Result<std::string> sanitize_installer_name(std::string_view requested) {
  auto sep = requested.find_last_of("/\\");
  if (sep != std::string_view::npos) requested.remove_prefix(sep + 1);
  std::string name;
  for (char c : requested) {
    if (name_char(c)) name.push_back(c);
  }
  auto first = name.find_first_not_of('.');
  if (first == std::string::npos) return err("bad installer name");
  name = name.substr(first, name.find_last_not_of('.') - first + 1);
  if (name.size() > 128) return err("bad installer name");
  if (!installer_kind(name)) return err("unsupported installer kind");
  return name;
}

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  double p = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  return static_cast<std::int32_t>(std::min(p, 100.0));
}

nlohmann::ordered_json update_progress_payload(const UpdateProgress& p) {
  return {{"received", p.received}, {"total", p.total}, {"percent", p.percent}};
}

std::string update_progress_json(const UpdateProgress& p) { return update_progress_payload(p).dump(); }

std::string path_as_text(const std::string& path) {
  gchar* valid = g_utf8_make_valid(path.data(), static_cast<gssize>(path.size()));
  std::string out(valid);
  g_free(valid);
  return out;
}

std::string update_dir() {
  std::error_code ec;
  fs::path tmp = fs::absolute(platform::temp_dir(), ec);
  if (ec) tmp = platform::temp_dir();
  return (tmp / kUpdateDirName).string();
}

std::string per_user_update_dir() { return update_dir() + "-" + std::to_string(::geteuid()); }

Result<std::string> update_begin(DownloadSlot& slot, std::string_view filename, std::uint64_t total) {
  auto name = sanitize_installer_name(filename);
  if (!name) return err(name.error());
  bool taken = false;
  auto dir = open_private_dir(update_dir(), taken);
  // Someone else holds the shared name: the user's own directory beside it serves.
  if (taken) {
    std::string own = per_user_update_dir();
    dir = open_private_dir(own, taken);
    if (taken) return err("update directory " + path_as_text(own) + " is not this user's own");
  }
  if (!dir) return err(dir.error());
  std::string path = (fs::path(dir->path) / *name).string();
  auto file = open_update_file(dir->fd.get(), *name, path, O_CREAT);
  if (!file) return err(file.error());
  if (::ftruncate(file->get(), 0) != 0) return err(platform::os_error_text(errno));
  file = UniqueFd();

  std::lock_guard<std::mutex> held(slot.lock);
  slot.current = Download{path, total, 0};
  return path_as_text(path);
}

Result<UpdateProgress> update_chunk(DownloadSlot& slot, std::string_view data) {
  if (!platform::is_base64(data)) return err("bad base64");
  UpdateProgress progress;
  {
    std::lock_guard<std::mutex> held(slot.lock);
    if (!slot.current) return err("no download in progress");
    Download& d = *slot.current;
    auto file = open_update_file(AT_FDCWD, d.path, d.path, O_APPEND);
    if (!file) return err(file.error());
    // Decoded a piece at a time: the text may be hundreds of megabytes.
    std::uint64_t added = 0;
    auto wrote = platform::decode_base64_each(data, [&](std::string_view bytes) {
      added += bytes.size();
      return platform::write_all(file->get(), bytes);
    });
    file = UniqueFd();
    if (!wrote) return err(wrote.error());
    d.written += added;
    progress.received = d.written;
    progress.total = d.total;
  }
  progress.percent = update_percent(progress.received, progress.total);
  return progress;
}

}  // namespace tivar::shell
