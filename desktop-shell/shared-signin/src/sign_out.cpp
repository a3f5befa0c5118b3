#include "tivar/signin/sign_out.hpp"

#include <limits>

#include "tivar/signin/lock.hpp"
#include "tivar/signin/log.hpp"
#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {

std::int64_t next_stamp(std::int64_t now, std::int64_t old) {
  // At the very top nothing is larger; staying there still marks a sign-out for anyone who
  // acted on an older stamp.
  std::int64_t after = old == std::numeric_limits<std::int64_t>::max() ? old : old + 1;
  return now > after ? now : after;
}

Result<bool, SigninError> sign_out_everywhere(const SigninContext& context) {
  auto lock = acquire_lock(context.dir, context.lock_timeout);
  if (!lock) return err(busy_error());

  auto record = read_shared_record(context);
  if (!record) return err(no_vault_error());
  bool had_record = record->has_value();
  if (had_record) logout_everywhere(context.http, (*record)->refresh_token);

  // Text that is not a valid record goes too.
  if (!vault_delete(context.vault)) return err(no_vault_error());

  // The sign-out stands without its stamp; only the other apps' web sign-in outlives it then.
  auto made = create_dir_all(context.dir);
  auto stamped = made ? write_stamp(context.dir, next_stamp(now_ms(), read_signed_out_at(context.dir))) : made;
  if (!stamped) log_line("sign-out stamp not written: " + stamped.error());
  release_lock(*lock);
  return had_record;
}

}  // namespace tivar::signin
