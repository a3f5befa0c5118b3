#include <windows.h>

#include <system_error>
#include <thread>

#include "platform/command_line.hpp"
#include "platform/env.hpp"
#include "platform/handle.hpp"
#include "platform/os_error.hpp"
#include "platform/process.hpp"
#include "platform/wide_text.hpp"

namespace tivar::platform {
namespace {

std::string last_error_text() { return os_error_text(static_cast<int>(GetLastError())); }

bool has_directory_part(const std::string& name) {
  return name.find_first_of("/\\") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

bool is_file(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring join(std::wstring dir, const std::wstring& name) {
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  return dir + name;
}

std::wstring system_folder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH + 1];
  UINT n = get(buffer, MAX_PATH + 1);
  return (n == 0 || n > MAX_PATH) ? std::wstring() : std::wstring(buffer, n);
}

std::wstring module_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The search order of the Windows conventions: own directory, system directory, Windows
// directory, then PATH.
std::vector<std::wstring> search_dirs() {
  std::vector<std::wstring> dirs;
  std::wstring own = module_path();
  if (auto cut = own.find_last_of(L"\\/"); cut != std::wstring::npos) dirs.push_back(own.substr(0, cut));
  dirs.push_back(system_folder(&GetSystemDirectoryW));
  dirs.push_back(system_folder(&GetWindowsDirectoryW));
  std::wstring path = to_wide(env_raw("PATH").value_or(""));
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring dir = path.substr(start, end - start);
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    dirs.push_back(dir);
    start = end + 1;
  }
  return dirs;
}

// A handle of ours that the child may inherit: a copy, so that the original keeps its own
// inheritance setting. The null handle when there is nothing to pass.
HANDLE inheritable_copy(HANDLE source) {
  if (source == nullptr || source == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), source, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

Status<> open_null(UniqueHandle& h, DWORD access) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  h.reset(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
  if (!h.is_open()) {
    std::string text = last_error_text();
    h.release();
    return err(text);
  }
  return ok_status();
}

// The child's end in `child`; with capture, ours in `ours`.
Status<> route_output(Output mode, DWORD std_handle, UniqueHandle& child, UniqueHandle& ours) {
  switch (mode) {
    case Output::inherit:
      child.reset(inheritable_copy(GetStdHandle(std_handle)));
      return ok_status();
    case Output::null_device:
      return open_null(child, GENERIC_WRITE);
    case Output::capture: {
      SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
      HANDLE read = nullptr, write = nullptr;
      if (!CreatePipe(&read, &write, &sa, 0)) return err(last_error_text());
      ours.reset(read);
      child.reset(write);
      SetHandleInformation(ours.get(), HANDLE_FLAG_INHERIT, 0);
      return ok_status();
    }
  }
  return ok_status();
}

void read_all(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

// Reads one captured stream to its end on a thread of its own, so that neither pipe fills.
struct Reader {
  std::thread thread;
  void start(const UniqueHandle& from, std::string& into) {
    if (!from.is_open()) return;
    try {
      thread = std::thread([h = from.get(), &into] { read_all(h, into); });
    } catch (const std::system_error&) {
      read_all(from.get(), into);  // no thread to be had: read here, one stream after the other
    }
  }
  void join() {
    if (thread.joinable()) thread.join();
  }
};

struct AttributeList {
  std::vector<char> storage;
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
  ~AttributeList() {
    if (list) DeleteProcThreadAttributeList(list);
  }
};

}  // namespace

Result<std::string> find_program(const std::string& name) {
  if (name.empty()) return err(kProgramNotFound);
  if (has_directory_part(name)) return name;
  std::wstring file = to_wide(name);
  if (name.find('.') == std::string::npos) file += L".exe";
  for (const auto& dir : search_dirs()) {
    if (dir.empty()) continue;
    std::wstring candidate = join(dir, file);
    if (is_file(candidate)) return from_wide_raw(candidate);
  }
  return err(kProgramNotFound);
}

Result<ProcessOutcome> run_process(const ProcessRequest& request) {
  auto program = find_program(request.program);
  if (!program) return err(program.error());

  UniqueHandle child_in, child_out, child_err, our_out, our_err;
  if (request.stdin_mode == Input::null_device) {
    if (auto s = open_null(child_in, GENERIC_READ); !s) return err(s.error());
  } else {
    child_in.reset(inheritable_copy(GetStdHandle(STD_INPUT_HANDLE)));
  }
  if (auto s = route_output(request.stdout_mode, STD_OUTPUT_HANDLE, child_out, our_out); !s) return err(s.error());
  if (auto s = route_output(request.stderr_mode, STD_ERROR_HANDLE, child_err, our_err); !s) return err(s.error());

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = child_in.get();
  si.StartupInfo.hStdOutput = child_out.get();
  si.StartupInfo.hStdError = child_err.get();

  // The child inherits exactly its three handles, not whatever else another thread has
  // made inheritable at the same moment.
  std::vector<HANDLE> inherited;
  for (HANDLE h : {child_in.get(), child_out.get(), child_err.get()})
    if (h != nullptr) inherited.push_back(h);
  AttributeList attributes;
  DWORD flags = request.no_window ? CREATE_NO_WINDOW : 0;
  if (!inherited.empty()) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.storage.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.storage.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return err(last_error_text());
    attributes.list = list;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   inherited.size() * sizeof(HANDLE), nullptr, nullptr))
      return err(last_error_text());
    si.lpAttributeList = list;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }

  std::wstring application = to_wide(*program);
  std::wstring command_line = to_wide(windows_command_line(request.program, request.args));
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, !inherited.empty(), flags,
                                nullptr, nullptr, &si.StartupInfo, &pi);
  std::string start_error = started ? std::string() : last_error_text();
  child_in.reset();
  child_out.reset();
  child_err.reset();
  if (!started) return err(start_error);

  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  ProcessOutcome outcome;
  outcome.pid = static_cast<pid_t>(pi.dwProcessId);
  if (!request.wait) return outcome;  // the handles close here: nobody holds the child

  Reader out_reader, err_reader;
  out_reader.start(our_out, outcome.out);
  err_reader.start(our_err, outcome.err);

  DWORD limit = INFINITE;
  if (request.time_limit) {
    auto ms = request.time_limit->count();
    limit = ms <= 0 ? 0 : (ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms));
  }
  DWORD waited = WaitForSingleObject(process.get(), limit);
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), INFINITE);
    outcome.timed_out = true;
  }
  std::string wait_error = waited == WAIT_FAILED ? last_error_text() : std::string();
  out_reader.join();
  err_reader.join();
  if (waited == WAIT_FAILED) return err(wait_error);
  DWORD code = 0;
  if (!outcome.timed_out && GetExitCodeProcess(process.get(), &code)) outcome.exit_code = static_cast<int>(code);
  return outcome;
}

Result<std::string> current_exe_path() {
  std::wstring path = module_path();
  if (path.empty()) return err(last_error_text());
  return from_wide_raw(path);
}

}  // namespace tivar::platform
