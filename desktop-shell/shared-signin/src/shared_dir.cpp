#include "desktop-shell/shared-signin/src/shared_dir.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop-shell/shared-signin/src/context.hpp"
#include "desktop-shell/shared-signin/src/text.hpp"
#include "platform/clock.hpp"
#include "platform/env.hpp"
#include "platform/os_error.hpp"
#include "platform/temp_dir.hpp"

namespace tivar::signin {

std::int64_t now_ms() { return platform::now_ms(); }

std::string shared_dir_name(const std::optional<std::string>& home) {
  // The low half of 64-bit FNV-1a; other apps use exactly these constants.
  std::uint32_t h = 0x84222325u;
  if (home && is_valid_utf8(*home)) {
    for (unsigned char b : *home) {
      h ^= b;
      h *= 0x1B3u;
    }
  }
  char name[32];
  std::snprintf(name, sizeof name, "tivar-signin-%08x", static_cast<unsigned>(h));
  return name;
}

std::string shared_dir() {
  if (auto given = platform::env_raw("TIVAR_SIGNIN_DIR"); given && !given->empty()) return *given;
  auto base = platform::env_raw("XDG_RUNTIME_DIR");
  std::string dir = (base && !base->empty()) ? *base : platform::temp_dir();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + shared_dir_name(platform::env_raw("HOME"));
}

std::int64_t parse_stamp(std::string_view text) {
  if (!is_valid_utf8(text)) return 0;
  text = trim_unicode_space(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-5" must not pass as a negative number.
    if (!text.empty() && text.front() == '-') return 0;
  }
  if (text.empty() || text == "-") return 0;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return 0;
  return value;
}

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
  if (auto why = refusal(st)) {
    log_line("shared directory " + printable(dir) + " refused: " + std::string(*why));
    return err(platform::os_error_text(EACCES));
  }
  return ok_status();
}

}  // namespace tivar::signin
