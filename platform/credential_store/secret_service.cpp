// Secret Service backend: the entry is the item whose attributes are service and account, in
// the default collection; the secret is the text with content type "text/plain".
#include <glib.h>
#include <libsecret/secret.h>

#include "platform/credential_store/credential_store.hpp"

namespace tivar::platform {
namespace {

// Matched by attributes only, so that other apps with schemas of their own find the item.
const SecretSchema* schema() {
  static const SecretSchema s = {
      "ir.tivar.desktop.signin",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

std::string take_error(GError* error, const char* fallback) {
  std::string text = (error && error->message) ? error->message : fallback;
  if (error) g_error_free(error);
  return text;
}

}  // namespace

Result<std::optional<std::string>> credential_read(const CredentialAddress& address) {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", address.service.c_str(),
                                                          "account", address.account.c_str(), nullptr);
  if (error) {
    if (value) secret_value_unref(value);
    return err(take_error(error, "secret service failed"));
  }
  if (!value) return std::optional<std::string>{};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string text(bytes ? bytes : "", bytes ? length : 0);
  secret_value_unref(value);
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return err("stored secret is not UTF-8 text");
  }
  return std::optional<std::string>{std::move(text)};
}

Status<> credential_write(const CredentialAddress& address, std::string_view text, std::string_view label) {
  SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
  std::string label_text(label);
  GError* error = nullptr;
  gboolean stored = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label_text.c_str(), value,
                                                      nullptr, &error, "service", address.service.c_str(), "account",
                                                      address.account.c_str(), nullptr);
  secret_value_unref(value);
  if (!stored || error) return err(take_error(error, "secret service refused the item"));
  return ok_status();
}

Result<bool> credential_delete(const CredentialAddress& address) {
  GError* error = nullptr;
  gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", address.service.c_str(), "account",
                                                address.account.c_str(), nullptr);
  if (error) return err(take_error(error, "secret service failed"));
  return removed != FALSE;
}

}  // namespace tivar::platform
