#include "src/main/updater.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <glib.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os_error.hpp"
#include "platform/temp_dir.hpp"

namespace tivar::shell {
namespace {

namespace fs = std::filesystem;

bool name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 0..63 for the alphabet, then the skipped white space, the end mark and the rest.
constexpr signed char kSkip = -1, kEnd = -2, kBad = -3;
constexpr auto kBase64Values = [] {
  std::array<signed char, 256> t{};
  t.fill(kBad);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  for (unsigned char c : {'\t', '\n', '\r', ' '}) t[c] = kSkip;
  t['='] = kEnd;
  return t;
}();

// /tmp is shared: a directory that someone else made there, or a link to one, would let
// them swap the installer after its check or point our truncation at the user's files.
Status<> make_update_dir(const std::string& dir) {
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return err(platform::os_error_text(errno));
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return err(platform::os_error_text(errno));
  struct stat st {};
  Status<> out = ok_status();
  if (::fstat(fd, &st) != 0) {
    out = err(platform::os_error_text(errno));
  } else if (st.st_uid != ::geteuid()) {
    out = err("update directory " + path_as_text(dir) + " belongs to another user");
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ::fchmod(fd, 0700) != 0) {
    out = err(platform::os_error_text(errno));
  }
  ::close(fd);
  return out;
}

Status<> write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return err(platform::os_error_text(errno));
    if (n == 0) return err(platform::kWriteZero);
    done += static_cast<size_t>(n);
  }
  return ok_status();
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
  std::string lower = name;
  for (char& c : lower) c = ascii_lower(c);
  for (std::string_view suffix : {".exe", ".msi", ".appimage", ".deb"}) {
    if (lower.ends_with(suffix)) return name;
  }
  return err("unsupported installer kind");
}

Result<std::string> decode_base64(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t n = 0;
  std::uint32_t bits = 0;
  int nbits = 0;
  for (unsigned char c : text) {
    signed char v = kBase64Values[c];
    if (v < 0) {
      if (v == kSkip) continue;
      if (v == kEnd) break;
      return err("bad base64");
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    nbits += 6;
    if (nbits >= 8) {
      nbits -= 8;
      out[n++] = static_cast<char>((bits >> nbits) & 0xff);
    }
  }
  out.resize(n);
  return out;
}

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  double p = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  return static_cast<std::int32_t>(std::min(p, 100.0));
}

std::string update_progress_json(const UpdateProgress& p) {
  return "{\"received\":" + std::to_string(p.received) + ",\"total\":" + std::to_string(p.total) +
         ",\"percent\":" + std::to_string(p.percent) + "}";
}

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

Result<std::string> update_begin(DownloadSlot& slot, std::string_view filename, std::uint64_t total) {
  auto name = sanitize_installer_name(filename);
  if (!name) return err(name.error());
  std::string dir = update_dir();
  auto made = make_update_dir(dir);
  if (!made) return err(made.error());
  std::string path = (fs::path(dir) / *name).string();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return err(platform::os_error_text(errno));
  // A file left there by someone else, or a second name of another file, is not ours to
  // empty: its owner could change the installer after the signature check.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    ::close(fd);
    return err("update file " + path_as_text(path) + " is not this user's own");
  }
  if (::ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    return err(platform::os_error_text(e));
  }
  ::close(fd);

  std::lock_guard<std::mutex> held(slot.lock);
  slot.current = Download{path, total, 0};
  return path_as_text(path);
}

Result<UpdateProgress> update_chunk(DownloadSlot& slot, std::string_view data) {
  auto bytes = decode_base64(data);
  if (!bytes) return err(bytes.error());
  UpdateProgress progress;
  {
    std::lock_guard<std::mutex> held(slot.lock);
    if (!slot.current) return err("no download in progress");
    Download& d = *slot.current;
    int fd = ::open(d.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return err(platform::os_error_text(errno));
    auto wrote = write_all(fd, *bytes);
    ::close(fd);
    if (!wrote) return err(wrote.error());
    d.written += bytes->size();
    progress.received = d.written;
    progress.total = d.total;
  }
  progress.percent = update_percent(progress.received, progress.total);
  return progress;
}

}  // namespace tivar::shell
