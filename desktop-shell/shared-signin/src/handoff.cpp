/*
 * Turns the stored refresh token into the address an app opens at its start. Under the device lock
 * it reads the shared record, renews the session, stores the new refresh token and trades the
 * access token for a ticket that goes into the hand-off address. Whatever step fails, the caller
 * gets its own start_url back and the log gets one word for the reason, so a start never ends
 * without an address.
 */
#include "tivar/signin/handoff.hpp"

#include <optional>

#include "desktop-shell/shared-signin/src/url.hpp"
#include "tivar/signin/context.hpp"
#include "tivar/signin/lock.hpp"
#include "tivar/signin/log.hpp"
#include "tivar/signin/shared_dir.hpp"
#include "tivar/signin/state.hpp"

namespace tivar::signin {
namespace {

// With an address set, reason carries no meaning and is not read.
struct Outcome {
  std::optional<std::string> address;  // the hand-off address on success
  StartReason reason = StartReason::no_record;
};

Outcome fail(StartReason reason) { return {std::nullopt, reason}; }

// Steps under the device lock; the lock is released by the caller's guard.
Outcome renew_and_mint(const SigninContext& context, const std::string& start_url) {
  auto stored = read_shared_record(context);
  if (!stored) return fail(StartReason::no_vault);
  if (!stored->has_value()) return fail(StartReason::no_record);
  const SharedRecord& record = **stored;

  auto sent = refresh_session(context.http, record.refresh_token);
  if (!sent) return fail(StartReason::offline);
  auto reply = read_json(*sent);
  if (!reply) {
    // A 401 or 403 means the platform rejects the stored token, so just that case deletes the
    // record. A 500 or broken JSON keeps it for the next start.
    if (reply.error() != NetErrorKind::refused) return fail(StartReason::offline);
    (void)vault_delete(context.vault);
    return fail(StartReason::refused);
  }
  if (!reply->is_object()) return fail(StartReason::offline);
  // Both tokens are checked before the vault is touched, so a reply lacking either leaves the old
  // record in place.
  auto token = reply->find("token");
  if (token == reply->end() || !token->is_string()) return fail(StartReason::offline);
  auto refresh = reply->find("refreshToken");
  if (refresh == reply->end() || !refresh->is_string()) return fail(StartReason::offline);

  auto renewed = new_shared_record(record.user_id, refresh->get<std::string>());
  if (!renewed) return fail(StartReason::no_vault);
  // Stored before the ticket is requested: if that call then fails as offline, the next start
  // still finds the renewed refresh token.
  if (!vault_write(context.vault, to_json(*renewed))) return fail(StartReason::no_vault);

  auto ticket = mint_ticket(context.http, token->get_ref<const std::string&>());
  if (!ticket) {
    if (ticket.error() != NetErrorKind::refused) return fail(StartReason::offline);
    (void)vault_delete(context.vault);
    return fail(StartReason::refused);
  }
  return {session_url(*ticket, normalize_next(start_url)), StartReason::no_record};
}

}  // namespace

std::string_view start_reason_word(StartReason reason) {
  switch (reason) {
    case StartReason::no_record: return "no-record";
    case StartReason::refused: return "refused";
    case StartReason::offline: return "offline";
    case StartReason::busy: return "busy";
    case StartReason::no_vault: return "no-vault";
  }
  return "no-record";
}

std::string start_handoff(const std::string& start_url) {
  if (!shared_signin_enabled()) {
    log_line("start: off");
    return start_url;
  }
  SigninContext context = make_signin_context();
  // From here on this process reacts only to sign-outs made after its start.
  last_signed_out_seen.exchange(read_signed_out_at(context.dir));

  Outcome outcome;
  if (auto lock = acquire_lock(context.dir, context.lock_timeout); !lock) {
    outcome = fail(StartReason::busy);
  } else {
    outcome = renew_and_mint(context, start_url);
    // This clears held, so the guard's destructor finds nothing left to release.
    release_lock(*lock);
  }

  if (outcome.address) {
    log_line("start: shared session \xE2\x86\x92 ticket hand-off");
    return *outcome.address;
  }
  log_line("start: own sign-in (" + std::string(start_reason_word(outcome.reason)) + ")");
  return start_url;
}

}  // namespace tivar::signin
