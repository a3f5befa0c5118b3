/*
 * Gives the Windows tests their paths, scratch directories, file access and polling. Paths pass
 * through one UTF-8 to UTF-16 conversion, so names with non-ASCII letters work throughout.
 */
#include "tests/windows/support.hpp"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/process.hpp"
#include "platform/temp_dir.hpp"
#include "platform/wide_text.hpp"

namespace tivar::wintest {

std::string text_of(const fs::path& p) { return platform::from_wide(p.native()); }
fs::path path_of(const std::string& utf8) { return fs::path(platform::to_wide(utf8)); }

TempDir::TempDir(const std::string& tag) {
  // The process id separates programs running at once and the counter separates directories within
  // one, as in "tivar-installer-4120-0". Ids are reused, so leftovers under the same name are
  // removed first.
  static std::atomic<int> counter{0};
  path = path_of(platform::temp_dir()) /
         path_of("tivar-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
  fs::remove_all(path);
  fs::create_directories(path);
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a file still open can leave the
  // directory behind.
  std::error_code ec;
  fs::remove_all(path, ec);
}

// A file that cannot be opened reads as an empty string, which lets callers poll for one that does
// not exist yet.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

fs::path beside_me(const std::string& file) {
  return path_of(*platform::current_exe_path()).parent_path() / path_of(file);
}

bool wait_until(const std::function<bool()>& done, std::chrono::seconds deadline) {
  auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A last check counts success that came during the final sleep, and gives a zero deadline one
  // try.
  return done();
}

bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tivar::wintest
