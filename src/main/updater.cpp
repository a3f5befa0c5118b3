#include "src/main/updater.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <glib.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

struct UniqueFd {
  int fd = -1;
  UniqueFd() = default;
  explicit UniqueFd(int f) : fd(f) {}
  UniqueFd(UniqueFd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~UniqueFd() {
    if (fd >= 0) ::close(fd);
  }
};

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
  if (fd.fd < 0) {
    int e = errno;
    // A link, a file, or a directory that we may not even look into.
    taken = ::lstat(dir.c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid());
    return err(platform::os_error_text(e));
  }
  if (::fstat(fd.fd, &st) != 0) return err(platform::os_error_text(errno));
  if (st.st_uid != ::geteuid()) {
    taken = true;
    return err("update directory " + path_as_text(dir) + " is not this user's own");
  }
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.fd, 0700) != 0) return err(platform::os_error_text(errno));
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
  if (fd.fd < 0) {
    int e = errno;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      return err(not_regular(path));
    }
    return err(platform::os_error_text(e));
  }
  if (::fstat(fd.fd, &st) != 0) return err(platform::os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return err(not_regular(path));
  // A file left there by someone else, or a second name of another file, is not ours to
  // empty or fill: its owner could change the installer after the signature check.
  if (st.st_uid != ::geteuid() || st.st_nlink != 1) {
    return err("update file " + path_as_text(path) + " is not this user's own");
  }
  return fd;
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

namespace {

// Decodes `n` bytes of `in` into `out`, which may be `in` itself: the output never runs
// ahead of the input. The number of bytes, or nothing for text outside the alphabet.
std::optional<size_t> decode_base64_into(const unsigned char* in, size_t n, unsigned char* out) {
  size_t written = 0;
  std::uint32_t bits = 0;
  int nbits = 0;
  for (size_t i = 0; i < n; ++i) {
    signed char v = kBase64Values[in[i]];
    if (v < 0) {
      if (v == kSkip) continue;
      if (v == kEnd) break;
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    nbits += 6;
    if (nbits >= 8) {
      nbits -= 8;
      out[written++] = static_cast<unsigned char>((bits >> nbits) & 0xff);
    }
  }
  return written;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  auto n = decode_base64_into(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                              reinterpret_cast<unsigned char*>(out.data()));
  if (!n) return err("bad base64");
  out.resize(*n);
  return out;
}

Status<> decode_base64_in_place(std::string& text) {
  auto* bytes = reinterpret_cast<unsigned char*>(text.data());
  auto n = decode_base64_into(bytes, text.size(), bytes);
  if (!n) return err("bad base64");
  text.resize(*n);
  return ok_status();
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
  auto file = open_update_file(dir->fd.fd, *name, path, O_CREAT);
  if (!file) return err(file.error());
  if (::ftruncate(file->fd, 0) != 0) return err(platform::os_error_text(errno));
  file = UniqueFd();

  std::lock_guard<std::mutex> held(slot.lock);
  slot.current = Download{path, total, 0};
  return path_as_text(path);
}

Result<UpdateProgress> update_chunk(DownloadSlot& slot, std::string data) {
  if (auto decoded = decode_base64_in_place(data); !decoded) return err(decoded.error());
  UpdateProgress progress;
  {
    std::lock_guard<std::mutex> held(slot.lock);
    if (!slot.current) return err("no download in progress");
    Download& d = *slot.current;
    auto file = open_update_file(AT_FDCWD, d.path, d.path, O_APPEND);
    if (!file) return err(file.error());
    auto wrote = write_all(file->fd, data);
    file = UniqueFd();
    if (!wrote) return err(wrote.error());
    d.written += data.size();
    progress.received = d.written;
    progress.total = d.total;
  }
  progress.percent = update_percent(progress.received, progress.total);
  return progress;
}

}  // namespace tivar::shell
