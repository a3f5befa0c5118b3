// Waiting on the loop from any thread, for the framework's own blocking calls.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "framework/app.hpp"
#include "platform/result.hpp"

namespace tivar::fw {

// Runs fn on the loop and waits for it; at once when already on the loop thread.
template <class T>
Result<T> on_loop_wait(const App& app, std::function<Result<T>()> fn) {
  if (on_loop_thread()) return fn();
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  bool queued = run_on_loop(app, [promise, fn = std::move(fn)]() { promise->set_value(fn()); });
  if (!queued) return err(std::string("the event loop is gone"));
  try {
    return future.get();
  } catch (const std::future_error&) {
    return err(std::string("the event loop is gone"));
  }
}

}  // namespace tivar::fw
