// The async runtime: one worker pool for tasks, one blocking pool for jobs that wait on
// locks, files or the network. Both start on first use and live until the process ends.
#pragma once

#include <functional>
#include <memory>

namespace tivar::fw {

void spawn(std::function<void()> task);
void spawn_blocking(std::function<void()> job);

// Runs `job` on the blocking pool and then `then` with its result as a new task on the
// worker pool; no worker waits meanwhile.
template <class T>
void blocking_then(std::function<T()> job, std::function<void(T)> then) {
  spawn_blocking([job = std::move(job), then = std::move(then)]() mutable {
    auto value = std::make_shared<T>(job());
    spawn([value, then = std::move(then)]() mutable { then(std::move(*value)); });
  });
}

}  // namespace tivar::fw
