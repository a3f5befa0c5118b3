// libsecret's synchronous calls wait the D-Bus default of 25 s per message and take no time
// limit. A store operation here is instead a chain of its asynchronous calls, each waited for on
// this thread's own main context against a deadline; a call still open at its deadline is given
// up on, so a stalled Secret Service costs the caller a bounded time.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

namespace tivar::platform::secret_call {

using Clock = std::chrono::steady_clock;

// What one store operation may spend waiting on the service, apart from unlock prompts.
inline constexpr std::chrono::milliseconds kCallBound{5000};
// What the user has to answer an unlock prompt the service shows.
inline constexpr std::chrono::milliseconds kPromptBound{30000};

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Object = std::unique_ptr<T, ObjectUnref>;

using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

// One store operation. While it lives, the thread's private main context is its thread-default
// context, so that libsecret's callbacks land there and nowhere else.
struct Operation {
  Operation();
  ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  GMainContext* context;
  GCancellable* cancellable;
  Clock::time_point deadline;  // of the calls that show no prompt
};

// Starts the call and waits for its result until the operation's deadline (`may_prompt`: until
// kPromptBound from now, and that time does not count against the deadline). Null when the time
// ran out first: the call has then been cancelled (one that may prompt is left to end on its own)
// and so has the rest of the operation.
Object<GAsyncResult> wait(Operation& operation, const Start& start, bool may_prompt = false);

inline constexpr const char* kNoAnswer = "the Secret Service did not answer in time";

// The error's message (the error is freed), or `fallback` when there is none.
std::string take_error(GError* error, const char* fallback);

}  // namespace tivar::platform::secret_call
