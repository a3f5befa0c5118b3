// The shared record's entry in the OS credential store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"
#include "tivar/signin/record.hpp"

namespace tivar::signin {

struct SigninContext;

struct VaultIds {
  std::string service;
  std::string account;
};

// The fixed address: service "ir.tivar.desktop.signin", account "shared".
VaultIds vault_ids();

// The entry's address as the store names it. Windows keys it by "{account}.{service}".
struct VaultEntry {
  std::string target_name;
  std::string user_name;
  std::string service;
  std::string account;
};

// Forms the address and checks it against the store's limits.
Result<VaultEntry> open_entry(const VaultIds& ids);

// The blob limit of the Windows store, kept on every platform: 2,560 bytes of UTF-16.
inline constexpr std::size_t kMaxBlobUtf16Units = 1280;

// Creates or replaces the entry. Text over the limit fails before the store is touched.
Status<> vault_write(const VaultIds& ids, std::string_view text);

// A missing entry counts as success.
Status<> vault_delete(const VaultIds& ids);

// A record; none for no entry or text that is not a valid record (text longer than a write
// allows included); an error when the store failed, is locked, or holds bytes that are not
// text. The error text is the store's own: callers report only their own word.
Result<std::optional<SharedRecord>> read_shared_record(const SigninContext& context);
Result<std::optional<SharedRecord>> read_shared_record(const VaultIds& ids);

}  // namespace tivar::signin
