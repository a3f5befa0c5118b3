// Small helpers of the Windows tests: a fresh directory per test, files, the test programs
// beside this one, and waiting for something with a generous deadline.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace tivar::wintest {

namespace fs = std::filesystem;

// UTF-8 text of a path and back, through the platform's one conversion.
std::string text_of(const fs::path& p);
fs::path path_of(const std::string& utf8);

// A new empty directory under the temporary directory, removed by the destructor.
struct TempDir {
  fs::path path;
  explicit TempDir(const std::string& tag);
  ~TempDir();
  std::string text() const { return text_of(path); }
};

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& bytes);

// A program built beside the running test, e.g. "tivar_win_child.exe".
fs::path beside_me(const std::string& file);

bool wait_until(const std::function<bool()>& done, std::chrono::seconds deadline = std::chrono::seconds(60));

// True when running under Wine (ntdll exports wine_get_version).
bool under_wine();

}  // namespace tivar::wintest
