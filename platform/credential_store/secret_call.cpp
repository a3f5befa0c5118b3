#include "platform/credential_store/secret_call.hpp"

#include <algorithm>

namespace tivar::platform::secret_call {
namespace {

// How long a cancelled call gets to report back; GDBus drops a cancelled call at once.
constexpr std::chrono::milliseconds kCancelGrace{1000};

// The context lives as long as the thread, so that a call given up on still lands somewhere:
// the next operation of the thread runs its callback, which frees what it holds.
struct ThreadContext {
  GMainContext* context = g_main_context_new();
  ~ThreadContext() { g_main_context_unref(context); }
};

GMainContext* thread_context() {
  thread_local ThreadContext own;
  return own.context;
}

struct Pending {
  GAsyncResult* result = nullptr;
  bool abandoned = false;
};

void on_ready(GObject*, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (pending->abandoned) {
    delete pending;
    return;
  }
  pending->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean on_timer(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// Runs the context until the call has reported or `until` has passed.
bool iterate_until(GMainContext* context, const Pending& pending, Clock::time_point until) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
  bool expired = false;
  GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<decltype(left)>(left, 0)));
  g_source_set_callback(timer, on_timer, &expired, nullptr);
  g_source_attach(timer, context);
  while (!pending.result && !expired) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  return pending.result != nullptr;
}

}  // namespace

Operation::Operation()
    : context(thread_context()), cancellable(g_cancellable_new()), deadline(Clock::now() + kCallBound) {
  g_main_context_push_thread_default(context);
}

Operation::~Operation() {
  // What the finished calls left queued (unsubscribed signals and the like) is freed now.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_object_unref(cancellable);
}

Object<GAsyncResult> wait(Operation& operation, const Start& start, bool may_prompt) {
  if (g_cancellable_is_cancelled(operation.cancellable)) return nullptr;
  auto* pending = new Pending;
  auto begun = Clock::now();
  // A call that may prompt is never cancelled: libsecret would dismiss the prompt through the
  // service, which gnome-keyring 42 does not survive while the prompt is on screen. The prompt
  // stays with the user instead; an answer given later still unlocks for the next operation.
  start(may_prompt ? nullptr : operation.cancellable, on_ready, pending);
  bool answered = iterate_until(operation.context, *pending, may_prompt ? begun + kPromptBound : operation.deadline);
  if (may_prompt) operation.deadline += Clock::now() - begun;
  if (answered) {
    Object<GAsyncResult> result(pending->result);
    delete pending;
    return result;
  }
  g_cancellable_cancel(operation.cancellable);
  if (!may_prompt && iterate_until(operation.context, *pending, Clock::now() + kCancelGrace)) {
    g_object_unref(pending->result);
    delete pending;
  } else {
    pending->abandoned = true;  // on_ready frees it if it ever lands
  }
  return nullptr;
}

std::string take_error(GError* error, const char* fallback) {
  std::string text = (error && error->message) ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

}  // namespace tivar::platform::secret_call
