#include <cerrno>
#include <optional>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fd.hpp"
#include "platform/os_error.hpp"
#include "tivar/signin/log.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

// Why a directory may not hold the shared files, none when it may. Under a shared temporary
// directory the name can be guessed: another user's directory, or one that others may write to,
// could hold their lock or their stamp.
std::optional<std::string_view> refusal(const struct stat& st) {
  if (st.st_uid != ::geteuid()) return "it belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may write to it";
  return std::nullopt;
}

// The path as one line of the log: control characters become "?".
std::string printable(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

bool is_private_dir(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return !refusal(st);
}

}  // namespace

std::int64_t read_signed_out_at(const std::string& dir) {
  // A directory someone else could write to says nothing about this user's sign-outs.
  if (!is_private_dir(dir)) return 0;
  std::string path = dir + "/" + kStampFileName;
  // Non-blocking so that a FIFO put in its place cannot hang the watcher.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
  if (!fd.is_open()) return 0;
  struct stat st {};
  std::string text;
  bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  char buf[4096];
  while (ok) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  fd.reset();
  return ok ? parse_stamp(text) : 0;
}

Status<> create_dir_all(const std::string& dir) {
  if (dir.empty()) return err(platform::os_error_text(ENOENT));
  for (std::size_t pos = 1;; ++pos) {
    pos = dir.find('/', pos);
    std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return err(platform::os_error_text(errno));
    }
    if (pos == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return err(platform::os_error_text(errno));
  if (!S_ISDIR(st.st_mode)) return err(platform::os_error_text(ENOTDIR));
  if (auto why = refusal(st)) {
    log_line("shared directory " + printable(dir) + " refused: " + std::string(*why));
    return err(platform::os_error_text(EACCES));
  }
  return ok_status();
}

// Rewritten in place: readers without the lock may see it half written and read 0 or a prefix.
Status<> write_stamp(const std::string& dir, std::int64_t stamp) {
  std::string path = dir + "/" + kStampFileName;
  // No link is followed and a FIFO cannot block the holder of the lock.
  platform::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!fd.is_open()) return err(platform::os_error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return err("not a regular file");
  if (auto wrote = platform::write_all(fd.get(), std::to_string(stamp) + "\n"); !wrote) return wrote;
  return fd.close();
}

}  // namespace tivar::signin
