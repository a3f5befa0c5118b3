// Secret Service backend. The entry is every item whose attributes include service and account,
// whatever else they carry (other clients add attributes of their own, such as xdg:schema); the
// secret is the text. A write leaves exactly one such item; a read takes the newest of several.
#include <algorithm>
#include <vector>

#include <glib.h>
#include <libsecret/secret.h>

#include "platform/credential_store/credential_store.hpp"
#include "platform/credential_store/secret_call.hpp"

namespace tivar::platform {
namespace {

namespace sc = secret_call;
using sc::Object;

using Items = std::vector<Object<SecretItem>>;

// Written with the name as xdg:schema, as earlier versions of the shell and schema-bound readers
// expect; never searched by it.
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

struct Attributes {
  explicit Attributes(const CredentialAddress& address) : table(g_hash_table_new(g_str_hash, g_str_equal)) {
    g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(address.service.c_str()));
    g_hash_table_insert(table, const_cast<char*>("account"), const_cast<char*>(address.account.c_str()));
  }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* table;
};

// g_utf8_validate stops at a NUL; here a NUL is a character like any other.
bool is_utf8_text(std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\0', start), text.size());
    if (!g_utf8_validate(text.data() + start, static_cast<gssize>(end - start), nullptr)) return false;
    start = end + 1;
  }
  return true;
}

Result<Object<SecretService>> open_service(sc::Operation& op) {
  auto done = sc::wait(op, [](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, c, cb, data);
  });
  if (!done) return err(sc::kNoAnswer);
  GError* error = nullptr;
  SecretService* service = secret_service_open_finish(done.get(), &error);
  if (!service) return err(sc::take_error(error, "the Secret Service could not be opened"));
  if (error) g_error_free(error);
  return Object<SecretService>(service);
}

Result<Items> search(sc::Operation& op, SecretService* service, const Attributes& attributes, bool secrets) {
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (secrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
  auto done = sc::wait(op, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    // No schema: the two attributes alone select the items.
    secret_service_search(service, nullptr, attributes.table, flags, c, cb, data);
  });
  if (!done) return err(sc::kNoAnswer);
  GError* error = nullptr;
  GList* list = secret_service_search_finish(service, done.get(), &error);
  if (error) {
    g_list_free_full(list, g_object_unref);
    return err(sc::take_error(error, "the Secret Service search failed"));
  }
  Items items;
  for (GList* at = list; at; at = at->next) items.emplace_back(static_cast<SecretItem*>(at->data));
  g_list_free(list);
  return items;
}

// How many of the objects the service unlocked. Unlocking may show the user a prompt; a dismissed
// one unlocks nothing and is no error here.
Result<int> unlock(sc::Operation& op, SecretService* service, GList* objects) {
  auto done = sc::wait(
      op, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) { secret_service_unlock(service, objects, c, cb, data); },
      /*may_prompt=*/true);
  if (!done) return err(sc::kNoAnswer);
  GError* error = nullptr;
  gint unlocked = secret_service_unlock_finish(service, done.get(), nullptr, &error);
  if (error) return err(sc::take_error(error, "the Secret Service could not unlock the item"));
  return static_cast<int>(unlocked);
}

bool any_locked(const Items& items) {
  return std::any_of(items.begin(), items.end(), [](const auto& item) { return secret_item_get_locked(item.get()); });
}

// Every item of the address, all of them unlocked: locked ones are unlocked through the service
// and looked up again, since their state arrives with the new search, not on the old objects.
Result<Items> find_items(sc::Operation& op, SecretService* service, const Attributes& attributes, bool secrets) {
  auto items = search(op, service, attributes, secrets);
  if (!items || !any_locked(*items)) return items;
  GList* locked = nullptr;
  for (const auto& item : *items) {
    if (secret_item_get_locked(item.get())) locked = g_list_prepend(locked, item.get());
  }
  auto unlocked = unlock(op, service, locked);
  g_list_free(locked);
  if (!unlocked) return err(unlocked.error());
  items = search(op, service, attributes, secrets);
  if (items && any_locked(*items)) return err("the keyring holding the item stays locked");
  return items;
}

// The collection new items go to, unlocked (which may prompt); none when the service has no
// default collection yet, which the store then creates (which may prompt too).
Result<Object<SecretCollection>> default_collection(sc::Operation& op, SecretService* service) {
  auto done = sc::wait(op, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, c, cb, data);
  });
  if (!done) return err(sc::kNoAnswer);
  GError* error = nullptr;
  Object<SecretCollection> collection(secret_collection_for_alias_finish(done.get(), &error));
  if (error) return err(sc::take_error(error, "the Secret Service has no default collection"));
  if (collection && secret_collection_get_locked(collection.get())) {
    GList* objects = g_list_append(nullptr, collection.get());
    auto unlocked = unlock(op, service, objects);
    g_list_free(objects);
    if (!unlocked) return err(unlocked.error());
    // Left locked, the store would ask again, and a second prompt cannot be cancelled safely.
    if (*unlocked == 0) return err("the keyring for new items stays locked");
  }
  return collection;
}

Status<> delete_item(sc::Operation& op, SecretItem* item) {
  auto done = sc::wait(op, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_item_delete(item, c, cb, data);
  });
  if (!done) return err(sc::kNoAnswer);
  GError* error = nullptr;
  if (!secret_item_delete_finish(item, done.get(), &error)) {
    return err(sc::take_error(error, "the Secret Service could not delete the item"));
  }
  return ok_status();
}

bool holds(SecretItem* item, std::string_view text) {
  SecretValue* value = secret_item_get_secret(item);
  if (!value) return false;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  bool same = std::string_view(bytes ? bytes : "", bytes ? length : 0) == text;
  secret_value_unref(value);
  return same;
}

}  // namespace

Result<std::optional<std::string>> credential_read(const CredentialAddress& address) {
  sc::Operation op;
  auto service = open_service(op);
  if (!service) return err(service.error());
  Attributes attributes(address);
  auto items = find_items(op, service->get(), attributes, /*secrets=*/true);
  if (!items) return err(items.error());
  if (items->empty()) return std::optional<std::string>{};

  // Written by several clients: the last writer wins.
  auto newest = std::max_element(items->begin(), items->end(), [](const auto& a, const auto& b) {
    return secret_item_get_modified(a.get()) < secret_item_get_modified(b.get());
  });
  SecretValue* value = secret_item_get_secret(newest->get());
  if (!value) return err("the Secret Service gave no secret for the item");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string text(bytes ? bytes : "", bytes ? std::min<gsize>(length, kCredentialReadLimit + 1) : 0);
  secret_value_unref(value);
  if (text.size() <= kCredentialReadLimit && !is_utf8_text(text)) return err("stored secret is not UTF-8 text");
  return std::optional<std::string>{std::move(text)};
}

Status<> credential_write(const CredentialAddress& address, std::string_view text, std::string_view label) {
  sc::Operation op;
  auto service = open_service(op);
  if (!service) return err(service.error());
  Attributes attributes(address);
  // Locked items of the address are unlocked first, so that they can be replaced below.
  if (auto before = find_items(op, service->get(), attributes, /*secrets=*/false); !before) return err(before.error());

  auto collection = default_collection(op, service->get());
  if (!collection) return err(collection.error());

  SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
  std::string label_text(label);
  // A missing default collection is created, which may ask the user.
  auto done = sc::wait(
      op,
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_service_store(service->get(), schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label_text.c_str(),
                             value, c, cb, data);
      },
      /*may_prompt=*/!*collection);
  secret_value_unref(value);
  if (!done) return err(sc::kNoAnswer);
  GError* error = nullptr;
  if (!secret_service_store_finish(service->get(), done.get(), &error)) {
    return err(sc::take_error(error, "the Secret Service refused the item"));
  }

  // The store replaces only an item with exactly its attributes; the others go now.
  auto after = find_items(op, service->get(), attributes, /*secrets=*/true);
  if (!after) return err(after.error());
  auto kept = std::find_if(after->begin(), after->end(), [&](const auto& item) { return holds(item.get(), text); });
  if (kept == after->end()) return err("the stored item was not found again");
  for (auto item = after->begin(); item != after->end(); ++item) {
    if (item == kept) continue;
    if (auto deleted = delete_item(op, item->get()); !deleted) return err(deleted.error());
  }
  return ok_status();
}

Result<bool> credential_delete(const CredentialAddress& address) {
  sc::Operation op;
  auto service = open_service(op);
  if (!service) return err(service.error());
  Attributes attributes(address);
  auto items = find_items(op, service->get(), attributes, /*secrets=*/false);
  if (!items) return err(items.error());
  for (const auto& item : *items) {
    if (auto deleted = delete_item(op, item.get()); !deleted) return err(deleted.error());
  }
  return !items->empty();
}

}  // namespace tivar::platform
