// The page's sign-in commands. mint, share and both forgets run as tasks and do their work on
// the credential store, the lock and the network as a job on the blocking pool, which no
// runtime worker and not the event loop waits on; state answers a switched-off sign-in at once,
// on the event loop that delivers the call, and reads the store on the blocking pool. Which of
// them only the application's own page may call is the dispatch's business.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/invoke.hpp"
#include "platform/result.hpp"
#include "src/signin/jobs.hpp"

namespace tivar::shell {

struct SigninState {
  bool signed_in = false;
};

// {"signed_in":true} or {"signed_in":false}.
nlohmann::json to_json(const SigninState& state);

// Whether a shared record is stored; false when switched off or the store fails. No lock.
// Blocks on the store: the state command runs it on the blocking pool.
SigninState read_signin_state();

// A value for the page, or the error text that rejects its call.
using CommandResult = Result<nlohmann::json, std::string>;

// Runs the job on the blocking pool, then `done` on a worker with the job's value or word;
// "worker" when the job ended without a result.
void run_signin_job(std::function<JobResult()> job, std::function<void(CommandResult)> done);

// The shared part of both forget commands: false at once when switched off.
void forget_shared_signin(std::function<void(CommandResult)> done);

void tivar_signin_state(fw::Call& call);
void tivar_signin_mint(fw::Call& call);
void tivar_signin_share(fw::Call& call);
void tivar_signin_forget(fw::Call& call);
void tivar_signin_forget_here(fw::Call& call);

}  // namespace tivar::shell
