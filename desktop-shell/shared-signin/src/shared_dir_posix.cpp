#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop-shell/shared-signin/src/shared_dir.hpp"
#include "platform/os_error.hpp"

namespace tivar::signin {
namespace {

bool is_private_dir(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::int64_t read_signed_out_at(const std::string& dir) {
  // A directory someone else could write to says nothing about this user's sign-outs.
  if (!is_private_dir(dir)) return 0;
  std::string path = dir + "/" + kStampFileName;
  // Non-blocking so that a FIFO put in its place cannot hang the watcher.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return 0;
  struct stat st {};
  std::string text;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[4096];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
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
  // Under a shared temporary directory the name can be guessed: another user's directory,
  // or one that others may write to, could hold their lock or their stamp.
  if (!is_private_dir(dir)) return err(platform::os_error_text(EACCES));
  return ok_status();
}

// Rewritten in place: readers without the lock may see it half written and read 0 or a prefix.
void write_stamp(const std::string& dir, std::int64_t stamp) {
  std::string path = dir + "/" + kStampFileName;
  // No link is followed and a FIFO cannot block the holder of the lock.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  std::string text = std::to_string(stamp) + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace tivar::signin
