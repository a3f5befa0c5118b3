#pragma once
// CPU time and wake-ups of a process's threads, and what kind of process it is, from /proc.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace tivar::bench {

inline std::string process_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// A number per living thread of the process, by thread id.
using PerThread = std::map<pid_t, long long>;

template <class ReadOne>
PerThread per_thread(pid_t pid, ReadOne read_one) {
  PerThread out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    out[static_cast<pid_t>(std::stoll(task.path().filename().string()))] = read_one(task.path());
  }
  return out;
}

// Nanoseconds each thread has run (the first field of schedstat).
inline PerThread cpu_ns(pid_t pid) {
  return per_thread(pid, [](const std::filesystem::path& task) {
    std::ifstream in(task / "schedstat");
    long long ns = 0;
    in >> ns;
    return ns;
  });
}

// How often each thread gave up the CPU to wait (and so was woken again).
inline PerThread voluntary_switches(pid_t pid) {
  return per_thread(pid, [](const std::filesystem::path& task) {
    std::ifstream in(task / "status");
    std::string key;
    long long n = 0;
    while (in >> key) {
      if (key == "voluntary_ctxt_switches:") {
        in >> n;
        break;
      }
      in.ignore(1 << 16, '\n');
    }
    return n;
  });
}

// What the threads of `after` added since `before`; a thread born in between counts whole,
// one that ended in between is lost (idle threads of a pool come and go rarely).
inline long long added(const PerThread& before, const PerThread& after) {
  long long sum = 0;
  for (const auto& [tid, value] : after) {
    auto it = before.find(tid);
    sum += value - (it == before.end() ? 0 : it->second);
  }
  return sum;
}

}  // namespace tivar::bench
