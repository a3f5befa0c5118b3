#include "src/signin/jobs.hpp"

#include "platform/unicode_text.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/lock.hpp"
#include "tivar/signin/log.hpp"
#include "tivar/signin/record.hpp"
#include "tivar/signin/sign_out.hpp"
#include "tivar/signin/vault.hpp"

namespace tivar::shell {
namespace {

using signin::SigninContext;
using signin::SigninError;

SigninError carried(const char* word) { return {SigninError::Kind::carried, word}; }

// Redeems the ticket and stores the session's refresh token; the caller holds the lock. The
// session's access token is dropped: only the refresh token is shared.
JobResult store_redeemed(const SigninContext& context, const std::string& ticket) {
  auto session = signin::redeem_ticket(context.http, ticket);
  if (!session) return err(signin::signin_error_from(session.error()));
  auto record = signin::new_shared_record(std::move(session->user_id), std::move(session->refresh_token));
  if (!record) return err(signin::no_vault_error());
  if (!signin::vault_write(context.vault, signin::to_json(*record))) return err(signin::no_vault_error());
  return true;
}

// Both jobs check only that the text is not blank; its form is the platform's to judge, and
// what is sent is the text as received.
JobResult exchange(const std::string& dir, const std::string& text, bool mint) {
  SigninContext context = signin::make_signin_context(dir);
  if (platform::trim_unicode_space(text).empty()) return err(carried(mint ? "bad-token" : "bad-ticket"));
  auto lock = signin::acquire_lock(context.dir, context.lock_timeout);
  if (!lock) return err(signin::busy_error());
  JobResult result = [&]() -> JobResult {
    if (!mint) return store_redeemed(context, text);
    auto ticket = signin::mint_ticket(context.http, text);
    if (!ticket) return err(signin::signin_error_from(ticket.error()));
    return store_redeemed(context, *ticket);
  }();
  signin::release_lock(*lock);
  return result;
}

void log_outcome(const char* job, const JobResult& result, const char* done) {
  std::string line = std::string(job) + ": ";
  line += result ? done : signin::signin_error_word(result.error());
  signin::log_line(line);
}

}  // namespace

JobResult mint_task(const std::string& dir, const std::string& access) {
  JobResult result = exchange(dir, access, true);
  log_outcome("mint", result, "shared record written");
  return result;
}

JobResult adopt_task(const std::string& dir, const std::string& ticket) {
  JobResult result = exchange(dir, ticket, false);
  log_outcome("adopt", result, "shared record written");
  return result;
}

JobResult forget_task(const std::string& dir) {
  JobResult result = [&] { return signin::sign_out_everywhere(signin::make_signin_context(dir)); }();
  log_outcome("forget", result, result && *result ? "record removed" : "no record");
  return result;
}

}  // namespace tivar::shell
