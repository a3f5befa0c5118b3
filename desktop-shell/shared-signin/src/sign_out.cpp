#include "desktop-shell/shared-signin/src/sign_out.hpp"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop-shell/shared-signin/src/lock.hpp"
#include "desktop-shell/shared-signin/src/shared_dir.hpp"
#include "platform/os_error.hpp"

namespace tivar::signin {
namespace {

// Rewritten in place: readers without the lock may see it half written and read 0 or a prefix.
Status<> write_stamp(const std::string& dir, std::int64_t stamp) {
  std::string path = dir + "/" + kStampFileName;
  // No link is followed and a FIFO cannot block the holder of the lock.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return err(platform::os_error_text(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return err("not a regular file");
  }
  std::string text = std::to_string(stamp) + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int code = n < 0 ? errno : 0;
      ::close(fd);
      return err(code ? platform::os_error_text(code) : std::string(platform::kWriteZero));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return err(platform::os_error_text(errno));
  return ok_status();
}

}  // namespace

std::int64_t next_stamp(std::int64_t now, std::int64_t old) {
  // At the very top nothing is larger; staying there still marks a sign-out for anyone who
  // acted on an older stamp.
  std::int64_t after = old == std::numeric_limits<std::int64_t>::max() ? old : old + 1;
  return now > after ? now : after;
}

Result<bool, SigninError> sign_out_everywhere(const SigninContext& context) {
  auto lock = acquire_lock(context.dir, context.lock_timeout);
  if (!lock) return err(busy_error());

  auto record = read_shared_record(context);
  if (!record) return err(no_vault_error());
  bool had_record = record->has_value();
  if (had_record) logout_everywhere(context.http, (*record)->refresh_token);

  // Text that is not a valid record goes too.
  if (!vault_delete(context.vault)) return err(no_vault_error());

  // The sign-out stands without its stamp; only the other apps' web sign-in outlives it then.
  auto made = create_dir_all(context.dir);
  auto stamped = made ? write_stamp(context.dir, next_stamp(now_ms(), read_signed_out_at(context.dir))) : made;
  if (!stamped) log_line("sign-out stamp not written: " + stamped.error());
  release_lock(*lock);
  return had_record;
}

}  // namespace tivar::signin
