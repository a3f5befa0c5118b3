// A child for the Windows tests, started through run_process:
//   args              writes the argument list it received, each argument followed by a NUL
//   exit N            writes "out" and "err" to its two streams and exits with N
//   sleep             never ends by itself
//   log TEXT          writes TEXT as a shared sign-in log line
//   lock DIR N LOG GO waits for the named event GO, then takes the device lock in DIR N
//                     times; inside, proves it is alone and appends one line to LOG
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/wide_text.hpp"
#include "tivar/signin/lock.hpp"
#include "tivar/signin/log.hpp"

namespace {

using tivar::platform::from_wide;
using tivar::platform::to_wide;

void write_all(HANDLE to, const std::string& bytes) {
  DWORD done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(to, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr) || n == 0) return;
    done += n;
  }
}

void append_to(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileW(to_wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) ExitProcess(90);
  write_all(f, text);
  CloseHandle(f);
}

int lock_rounds(const std::string& dir, int rounds, const std::string& log, const std::string& go) {
  // All contenders start together.
  HANDLE start = OpenEventW(SYNCHRONIZE, FALSE, to_wide(go).c_str());
  if (!start || WaitForSingleObject(start, 120'000) != WAIT_OBJECT_0) return 94;
  CloseHandle(start);
  std::wstring inside = to_wide(dir + "\\inside");
  for (int i = 0; i < rounds; ++i) {
    auto lock = tivar::signin::acquire_lock(dir, std::chrono::seconds(120));
    if (!lock) return 91;
    // Exclusive: a second holder would find the marker there.
    HANDLE marker = CreateFileW(inside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return 92;
    CloseHandle(marker);
    append_to(log, std::to_string(GetCurrentProcessId()) + " " + std::to_string(i) + "\n");
    Sleep(1);  // hold it a little, so that the others find it taken
    if (!DeleteFileW(inside.c_str())) return 93;
  }
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(from_wide(wargv[i]));
  LocalFree(wargv);
  if (args.size() < 2) return 64;
  const std::string& mode = args[1];
  if (mode == "args") {
    std::string out;
    for (std::size_t i = 2; i < args.size(); ++i) out += args[i] + '\0';
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), out);
    return 0;
  }
  if (mode == "exit" && args.size() == 3) {
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), "out");
    write_all(GetStdHandle(STD_ERROR_HANDLE), "err");
    return std::stoi(args[2]);
  }
  if (mode == "log" && args.size() == 3) {
    tivar::signin::log_line(args[2]);
    return 0;
  }
  if (mode == "sleep") {
    Sleep(INFINITE);
    return 0;
  }
  if (mode == "lock" && args.size() == 6) return lock_rounds(args[2], std::stoi(args[3]), args[4], args[5]);
  return 64;
}
