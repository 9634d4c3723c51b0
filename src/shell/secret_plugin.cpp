/*
 * Reads, stores and deletes secrets by key through libsecret's asynchronous calls. An operation
 * checks its arguments first and rejects at once on a bad one, then starts the call with a
 * heap-allocated Pending that carries the reply. The callback takes that object back, collects the
 * outcome with the matching finish function and answers the page. The operations share one Schema,
 * which their captures keep alive.
 */
#include "shell/secret_plugin.h"

#include <libsecret/secret.h>

#include <memory>

#include "shell/plugin_args.h"

namespace kalverin {

namespace {

// SecretSchema only points to its name, so the string is kept beside it. A copied Schema would
// still point into the first one's string, so share it rather than copy it.
struct Schema {
  explicit Schema(std::string name) : name(std::move(name)) {
    schema.name = this->name.c_str();
    // With no flags set, lookups match the schema's name as well as the key, which keeps entries
    // of other schemas apart.
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }
  std::string name;
  SecretSchema schema{};
};

struct Pending {
  std::shared_ptr<Reply> reply;
  const char* failure;  // the phrase in front of the store's error
};

// Takes the finished call's error, if any, and rejects with it.
bool rejected(Pending& pending, GError* error) {
  // True means that the reply is answered and the error freed, so the caller must not answer
  // again.
  if (!error) return false;
  pending.reply->reject(std::string(pending.failure) + ": " + error->message);
  g_error_free(error);
  return true;
}

}  // namespace

void addSecretOperations(PluginRouter& router, const std::string& identifier) {
  auto schema = std::make_shared<Schema>(identifier);
  router.add("secret.get", [schema](const OpCall& call, std::shared_ptr<Reply> reply) {
    const Result<std::string> key = OpArgs(call.args, "secret.get").text("key");
    if (!key) return reply->reject(key.failure().detail);
    secret_password_lookup(
        &schema->schema, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          // Owns the Pending from here, so the early return frees it too.
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          gchar* value = secret_password_lookup_finish(result, &error);
          if (rejected(*pending, error)) return;
          pending->reply->resolve(value ? Json(value) : Json());
          // Clears the text before freeing it, and accepts the null of a missing entry.
          secret_password_free(value);
        },
        new Pending{std::move(reply), "Failed to read secret"}, "key", key->c_str(), nullptr);
  });
  router.add("secret.set", [schema](const OpCall& call, std::shared_ptr<Reply> reply) {
    const OpArgs args(call.args, "secret.set");
    const Result<std::string> key = args.text("key");
    if (!key) return reply->reject(key.failure().detail);
    const Result<std::string> value = args.text("value");
    if (!value) return reply->reject(value.failure().detail);
    // The label is what a password manager shows: identifier app.id and key token give "app.id:
    // token".
    const std::string label = schema->name + ": " + *key;
    // Storing under a key that already has an entry replaces its value, since the attributes
    // match.
    secret_password_store(
        &schema->schema, SECRET_COLLECTION_DEFAULT, label.c_str(), value->c_str(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          secret_password_store_finish(result, &error);
          if (!rejected(*pending, error)) pending->reply->resolve(nullptr);
        },
        new Pending{std::move(reply), "Failed to store secret"}, "key", key->c_str(), nullptr);
  });
  router.add("secret.delete", [schema](const OpCall& call, std::shared_ptr<Reply> reply) {
    const Result<std::string> key = OpArgs(call.args, "secret.delete").text("key");
    if (!key) return reply->reject(key.failure().detail);
    secret_password_clear(
        &schema->schema, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          GError* error = nullptr;
          secret_password_clear_finish(result, &error);  // false without error: nothing was stored
          // Deleting a key that has no entry therefore resolves like any other deletion.
          if (!rejected(*pending, error)) pending->reply->resolve(nullptr);
        },
        new Pending{std::move(reply), "Failed to delete secret"}, "key", key->c_str(), nullptr);
  });
}

}  // namespace kalverin
