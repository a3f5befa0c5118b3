#include <windows.h>

#include "platform/handle.hpp"
#include "platform/os_error.hpp"
#include "platform/path.hpp"
#include "platform/wide_text.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {
namespace {

std::string error_text(DWORD code) { return platform::os_error_text(static_cast<int>(code)); }

bool is_directory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where the levels that may be created begin: after "C:\", "\\server\share\" or "\\?\C:\".
std::size_t first_level(const std::wstring& dir) {
  auto is_sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  std::size_t at = 0;
  if (dir.size() >= 4 && dir.compare(0, 4, L"\\\\?\\") == 0) at = 4;
  if (dir.size() >= at + 2 && dir[at + 1] == L':') return at + 2;
  if (at == 0 && dir.size() >= 2 && is_sep(dir[0]) && is_sep(dir[1])) {
    // \\server\share: two names that are no directories of ours.
    std::size_t server_end = dir.find_first_of(L"\\/", 2);
    if (server_end == std::wstring::npos) return dir.size();
    std::size_t share_end = dir.find_first_of(L"\\/", server_end + 1);
    return share_end == std::wstring::npos ? dir.size() : share_end;
  }
  return at;
}

}  // namespace

std::int64_t read_signed_out_at(const std::string& dir) {
  std::wstring path = platform::to_wide(platform::join_path(dir, kStampFileName));
  platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_open()) return 0;
  std::string text;
  bool ok = GetFileType(file.get()) == FILE_TYPE_DISK;
  char buffer[4096];
  while (ok) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) ok = false;
    if (!ok || got == 0) break;
    text.append(buffer, got);
  }
  file.reset();
  return ok ? parse_stamp(text) : 0;
}

Status<> create_dir_all(const std::string& dir) {
  std::wstring wdir = platform::to_wide(dir);
  if (wdir.empty()) return err(error_text(ERROR_PATH_NOT_FOUND));
  // Level by level, as CreateDirectoryW makes one directory at a time.
  for (std::size_t pos = first_level(wdir); pos != std::wstring::npos;) {
    std::size_t next = wdir.find_first_of(L"\\/", pos + 1);
    std::wstring part = wdir.substr(0, next);
    bool root_only = part.size() <= first_level(wdir) || part.back() == L'\\' || part.back() == L'/';
    if (!root_only && !CreateDirectoryW(part.c_str(), nullptr)) {
      DWORD code = GetLastError();
      if (code != ERROR_ALREADY_EXISTS) return err(error_text(code));
    }
    pos = next;
  }
  if (!is_directory(wdir)) return err(error_text(ERROR_ALREADY_EXISTS));
  return ok_status();
}

// Rewritten in place: readers without the lock may see it half written and read 0 or a prefix.
Status<> write_stamp(const std::string& dir, std::int64_t stamp) {
  std::wstring path = platform::to_wide(platform::join_path(dir, kStampFileName));
  platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_open()) return err(error_text(GetLastError()));
  return platform::write_all(file.get(), std::to_string(stamp) + "\n");
}

}  // namespace tivar::signin
