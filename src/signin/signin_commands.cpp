/*
 * Answers the page's sign-in commands by handing the blocking work to the pool and replying from
 * the completion. The shared sign-in switch is tested before a job starts, so a switched-off
 * sign-in answers false without touching the store. Mint and share take one common path and the
 * two forgets another; both end in run_signin_job, which turns a job's outcome into JSON or an
 * error word. Forgetting here also resets the calling window once the shared sign-out has
 * succeeded.
 */
#include "src/signin/signin_commands.hpp"

#include <memory>

#include "framework/tasks.hpp"
#include "framework/window.hpp"
#include "platform/url/url.hpp"
#include "src/main/start_url.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/error.hpp"
#include "tivar/signin/log.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/state.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::shell {
namespace {

void answer(const fw::Reply& reply, CommandResult result) {
  if (result) {
    fw::reply_ok(reply, std::move(*result));
  } else {
    fw::reply_error(reply, std::move(result.error()));
  }
}

// mint and share: the dispatch has read the argument, then made the own-page test; the
// switch comes last.
void exchange_command(fw::Call& call, const char* key, JobResult (*task)(const std::string&, const std::string&)) {
  auto text = fw::arg_string(call, key);
  if (!text) return fw::reply_error(call.reply, text.error());
  if (!signin::shared_signin_enabled()) return fw::reply_ok(call.reply, false);
  // The job owns its strings and the completion holds a copy of the reply, so neither refers to
  // the call after this function returns.
  run_signin_job([dir = signin::shared_dir(), text = std::move(*text), task] { return task(dir, text); },
                 [reply = call.reply](CommandResult result) { answer(reply, std::move(result)); });
}

}  // namespace

nlohmann::json to_json(const SigninState& state) { return {{"signed_in", state.signed_in}}; }

SigninState read_signin_state() {
  if (!signin::shared_signin_enabled()) return {false};
  auto record = [] { return signin::read_shared_record(signin::make_signin_context()); }();
  // A failed read and a missing record both give false, so the page cannot tell a broken store
  // from a signed-out one.
  return {record && record->has_value()};
}

void run_signin_job(std::function<JobResult()> job, std::function<void(CommandResult)> done) {
  using Outcome = std::optional<JobResult>;
  fw::blocking_then<Outcome>(
      [job = std::move(job)]() -> Outcome {
        // Nothing may escape the pool's thread; a job that throws has no result.
        try {
          return job();
        } catch (...) {
          return std::nullopt;
        }
      },
      [done = std::move(done)](Outcome outcome) {
        // The outer optional tells a job that threw from one that returned an error. A forget that
        // found no record is neither: its value false goes out as a successful JSON false.
        if (!outcome) return done(err(std::string("worker")));
        if (!*outcome) return done(err(signin::signin_error_word(outcome->error())));
        done(nlohmann::json(outcome->value()));
      });
}

void forget_shared_signin(std::function<void(CommandResult)> done) {
  // When switched off, done runs before this function returns, on the caller's thread; otherwise
  // it runs later, from the job's completion.
  if (!signin::shared_signin_enabled()) return done(nlohmann::json(false));
  run_signin_job([dir = signin::shared_dir()] { return forget_task(dir); }, std::move(done));
}

void tivar_signin_state(fw::Call& call) {
  if (!signin::shared_signin_enabled()) return fw::reply_ok(call.reply, to_json(SigninState{false}));
  // The store may take seconds (an unlock prompt, a stalled service); the event loop does not wait.
  fw::blocking_then<SigninState>(read_signin_state,
                                 [reply = call.reply](SigninState state) { fw::reply_ok(reply, to_json(state)); });
}

void tivar_signin_mint(fw::Call& call) { exchange_command(call, "access", mint_task); }

void tivar_signin_share(fw::Call& call) { exchange_command(call, "ticket", adopt_task); }

void tivar_signin_forget(fw::Call& call) {
  forget_shared_signin([reply = call.reply](CommandResult result) { answer(reply, std::move(result)); });
}

void tivar_signin_forget_here(fw::Call& call) {
  forget_shared_signin([call = std::move(call)](CommandResult result) {
    // A failed sign-out leaves the window's browsing data alone. False is still a success, so the
    // clearing below goes ahead even when there was no record.
    if (!result) return answer(call.reply, std::move(result));
    // This process's own sign-out: the watcher must not act on it a second time.
    signin::last_signed_out_seen.exchange(signin::read_signed_out_at(signin::shared_dir()));
    // The stamp is stored before the clearing: in the reverse order a watcher check in between
    // could find it newer and clear and navigate too.
    signin::log_line("forget: this app clears its cookies now");
    (void)fw::clear_browsing_data(call.window);
    // Navigation follows the clearing so that the start page loads without the old cookies. If the
    // start address does not parse, the page stays and the reply still goes out.
    if (const auto& start = default_start_address()) (void)fw::navigate(call.window, url::href(*start));
    answer(call.reply, std::move(result));
  });
}

}  // namespace tivar::shell
