/*
 * Closes descriptors and writes whole buffers, giving failures as the system's text.
 */
#include "platform/fd.hpp"

#include <cerrno>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace tivar::platform {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Status<> UniqueFd::close() {
  // Released first, so that the destructor cannot close the same number again, even after a
  // failure. With none held this succeeds.
  int fd = release();
  if (fd >= 0 && ::close(fd) != 0) return err(os_error_text(errno));
  return ok_status();
}

Status<> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(os_error_text(errno));
    if (n == 0) return err(kWriteZero);
    done += static_cast<std::size_t>(n);
  }
  return ok_status();
}

}  // namespace tivar::platform
