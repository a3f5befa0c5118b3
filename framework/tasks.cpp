// Two GLib thread pools, started on first use: workers for tasks, a larger blocking pool for
// jobs that wait.
#include "framework/tasks.hpp"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tivar::fw {

namespace {

void run_cb(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> fn(static_cast<std::function<void()>*>(data));
  (*fn)();
}

GThreadPool* make_pool(int max_threads) {
  GError* error = nullptr;
  GThreadPool* pool = g_thread_pool_new(run_cb, nullptr, max_threads, FALSE, &error);
  if (!pool) {
    std::fprintf(stderr, "cannot start the async runtime: %s\n", error ? error->message : "?");
    std::abort();
  }
  return pool;
}

GThreadPool* workers() {
  static GThreadPool* pool = make_pool(static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
  return pool;
}

GThreadPool* blocking() {
  static GThreadPool* pool = make_pool(512);
  return pool;
}

void push(GThreadPool* pool, std::function<void()> fn) {
  GError* error = nullptr;
  if (!g_thread_pool_push(pool, new std::function<void()>(std::move(fn)), &error)) {
    // The job would wait forever for a thread that never comes.
    std::fprintf(stderr, "OS can't spawn worker thread: %s\n", error ? error->message : "unknown error");
    std::abort();
  }
}

}  // namespace

void spawn(std::function<void()> task) { push(workers(), std::move(task)); }
void spawn_blocking(std::function<void()> job) { push(blocking(), std::move(job)); }

}  // namespace tivar::fw
