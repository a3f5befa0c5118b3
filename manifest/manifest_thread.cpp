/*
 * Runs a function on a pthread with an enlarged stack and waits for it; the manifest builder goes
 * through the same path, handing its input and result over in a struct behind the void pointer.
 */
#include "manifest/manifest_thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tivar::manifest {
namespace {

[[noreturn]] void no_thread(int code) {
  std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(code));
  std::abort();
}

struct Call {
  void (*body)(void*);
  void* arg;
};

void* trampoline(void* p) {
  auto* call = static_cast<Call*>(p);
  call->body(call->arg);
  return nullptr;
}

}  // namespace

void run_on_big_stack(void (*body)(void*), void* arg) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr)) no_thread(rc);
  if (int rc = pthread_attr_setstacksize(&attr, kManifestStackBytes)) no_thread(rc);
  // Lives in this frame although the new thread reads it; the join below keeps the frame alive
  // until the thread is done.
  Call call{body, arg};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, trampoline, &call);
  pthread_attr_destroy(&attr);
  if (rc) no_thread(rc);
  pthread_join(thread, nullptr);
}

AppManifest build_manifest_on_big_stack(const AssetTable& assets) {
  struct Job {
    const AssetTable* assets;
    std::optional<AppManifest> result;
  } job{&assets, std::nullopt};
  // Only a lambda without captures converts to a function pointer, so the job travels through arg.
  run_on_big_stack([](void* p) {
    auto* j = static_cast<Job*>(p);
    j->result.emplace(build_app_manifest(*j->assets));
  }, &job);
  return std::move(*job.result);
}

}  // namespace tivar::manifest
