// GLib names struct members after Qt's keywords: this file stays out of the unity batches.
#include "sharing/share_secrets.h"

#include "platform/dispatch/dispatch_queue.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace pictavo {
namespace {

const QString serviceName = QStringLiteral("Pictavo Cloud");

const SecretSchema* genericSchema() {
  static const SecretSchema schema = [] {
    SecretSchema made{};
    made.name = "org.freedesktop.Secret.Generic";
    made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

GHashTable* attributesFor(const QString& service, const QString& account) {
  GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(attributes, g_strdup("service"), g_strdup(service.toUtf8().constData()));
  g_hash_table_insert(attributes, g_strdup("account"), g_strdup(account.toUtf8().constData()));
  return attributes;
}

// The blocking calls, made on the store's own thread only.
std::optional<QString> lookUp(const QString& service, const QString& account) {
  GHashTable* attributes = attributesFor(service, account);
  SecretValue* value = secret_password_lookupv_binary_sync(genericSchema(), attributes, nullptr, nullptr);
  g_hash_table_unref(attributes);
  if (!value) return std::nullopt;
  std::optional<QString> text;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Bytes that are not UTF-8 read as absent.
  if (bytes && g_utf8_validate(bytes, gssize(length), nullptr)) text = QString::fromUtf8(bytes, qsizetype(length));
  secret_value_unref(value);
  return text;
}

bool store(const QString& service, const QString& label, const QString& secret, const QString& account) {
  // Storing under the same attributes replaces the one item's secret, or creates it under `label`.
  const QByteArray bytes = secret.toUtf8();
  GHashTable* attributes = attributesFor(service, account);
  SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "text/plain");
  const gboolean stored = secret_password_storev_binary_sync(genericSchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                             label.toUtf8().constData(), value, nullptr, nullptr);
  secret_value_unref(value);
  g_hash_table_unref(attributes);
  return stored;
}

void clear(const QString& service, const QString& account) {
  GHashTable* attributes = attributesFor(service, account);
  secret_password_clearv_sync(genericSchema(), attributes, nullptr, nullptr);
  g_hash_table_unref(attributes);
}

}  // namespace

std::shared_ptr<ShareSecrets> ShareSecrets::standard(const QString& label) {
  if (KeychainSecrets::serviceAnswers()) return std::make_shared<KeychainSecrets>(serviceName, label);
  return std::make_shared<MemorySecrets>();
}

bool KeychainSecrets::serviceAnswers() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

KeychainSecrets::KeychainSecrets(QString service, QString label)
    : service_(std::move(service)), label_(std::move(label)), calls_(std::make_unique<DispatchQueue>(QStringLiteral("Orbeni.ShareSecrets"))) {}

KeychainSecrets::~KeychainSecrets() {
  calls_.reset();
  secret_service_disconnect();
}

void KeychainSecrets::read(const QString& account, Found found) {
  calls_->async([service = service_, account, found = std::move(found)] {
    std::optional<QString> text = lookUp(service, account);
    MainQueue::async([text = std::move(text), found] { found(text); });
  });
}

void KeychainSecrets::write(const QString& secret, const QString& account, Stored stored) {
  calls_->async([service = service_, label = label_, secret, account, stored = std::move(stored)] {
    const bool done = store(service, label, secret, account);
    MainQueue::async([done, stored] {
      if (stored) stored(done);
    });
  });
}

void KeychainSecrets::delete_(const QString& account) {
  calls_->async([service = service_, account] { clear(service, account); });
}

void MemorySecrets::read(const QString& account, Found found) {
  const auto entry = values_.find(account);
  found(entry == values_.end() ? std::nullopt : std::optional(entry->second));
}

void MemorySecrets::write(const QString& secret, const QString& account, Stored stored) {
  values_[account] = secret;
  if (stored) stored(true);
}

}  // namespace pictavo
