#include "tivar/signin/vault.hpp"

#include "platform/credential_store/credential_store.hpp"
#include "platform/unicode_text.hpp"
#include "tivar/signin/context.hpp"

namespace tivar::signin {
namespace {

// The Windows store's limits on a generic credential's names.
constexpr std::size_t kMaxTargetName = 32767;
constexpr std::size_t kMaxUserName = 513;

constexpr const char* kEntryLabel = "Tivar desktop apps: shared sign-in";

// No UTF-16 code unit takes more than 3 bytes of UTF-8.
static_assert(platform::kCredentialReadLimit == 3 * kMaxBlobUtf16Units);

platform::CredentialAddress address_of(const VaultEntry& entry) { return {entry.service, entry.account}; }

}  // namespace

VaultIds vault_ids() { return {"ir.tivar.desktop.signin", "shared"}; }

Result<VaultEntry> open_entry(const VaultIds& ids) {
  if (ids.service.empty() || ids.account.empty()) return err("credential address is empty");
  VaultEntry entry{ids.account + "." + ids.service, ids.account, ids.service, ids.account};
  auto target = platform::utf16_length(entry.target_name);
  auto user = platform::utf16_length(entry.user_name);
  if (!target || !user) return err("credential address is not UTF-8 text");
  if (*target > kMaxTargetName || *user > kMaxUserName) return err("credential address is too long");
  return entry;
}

Status<> vault_write(const VaultIds& ids, std::string_view text) {
  auto entry = open_entry(ids);
  if (!entry) return err(entry.error());
  auto units = platform::utf16_length(text);
  if (!units) return err("credential text is not UTF-8");
  if (*units > kMaxBlobUtf16Units) return err("credential text is longer than the store allows");
  return platform::credential_write(address_of(*entry), text, kEntryLabel);
}

Status<> vault_delete(const VaultIds& ids) {
  auto entry = open_entry(ids);
  if (!entry) return err(entry.error());
  auto removed = platform::credential_delete(address_of(*entry));
  if (!removed) return err(removed.error());
  return ok_status();
}

Result<std::optional<SharedRecord>> read_shared_record(const VaultIds& ids) {
  auto entry = open_entry(ids);
  if (!entry) return err(entry.error());
  auto stored = platform::credential_read(address_of(*entry));
  if (!stored) return err(stored.error());
  if (!stored->has_value()) return std::optional<SharedRecord>{};
  const std::string& text = **stored;
  // Longer than any write could have made it: not a record, whatever follows.
  if (text.size() > platform::kCredentialReadLimit) return std::optional<SharedRecord>{};
  auto units = platform::utf16_length(text);
  if (!units) return err("stored secret is not UTF-8 text");
  if (*units > kMaxBlobUtf16Units) return std::optional<SharedRecord>{};
  return parse_shared_record(text);
}

Result<std::optional<SharedRecord>> read_shared_record(const SigninContext& context) {
  return read_shared_record(context.vault);
}

}  // namespace tivar::signin
