/*
 * Fills a SigninContext for one operation: the given directory, the fixed vault address, a newly
 * probed HTTP client and the default lock wait.
 */
#include "tivar/signin/context.hpp"

#include <utility>

#include "tivar/signin/shared_dir.hpp"

namespace tivar::signin {

SigninContext make_signin_context() { return make_signin_context(shared_dir()); }

SigninContext make_signin_context(std::string dir) {
  SigninContext context;
  context.dir = std::move(dir);
  context.vault = vault_ids();
  context.http = http_client();
  context.lock_timeout = kLockTimeout;
  return context;
}

}  // namespace tivar::signin
