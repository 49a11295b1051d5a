#include "app/gnome_shortcuts.h"

// GLib's headers name struct members after Qt's keywords.
#undef signals
#undef slots
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace pictavo::GnomeShortcuts {
namespace {

struct SourceUnref {
  void operator()(GSettingsSchemaSource* source) const { g_settings_schema_source_unref(source); }
};
struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;
using Backend = std::unique_ptr<GSettingsBackend, ObjectUnref>;

// None: GIO's default store.
Backend backendOf(const Store& store) {
  if (store.keyfile.isEmpty()) return nullptr;
  return Backend(g_keyfile_settings_backend_new(store.keyfile.toLocal8Bit().constData(), "/", nullptr));
}

QString entryPath(const QString& id) { return entryFolder + entryPrefix + id + QLatin1Char('/'); }

// Only well-formed paths of ours: GSettings refuses a malformed one with a critical warning.
bool isOurs(const QString& path) {
  static const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(entryFolder + entryPrefix) +
                                       QStringLiteral("[A-Za-z]+/$"));
  return ours.match(path).hasMatch();
}

void setText(GSettings* settings, const char* key, const QString& value) {
  g_settings_set_string(settings, key, value.toUtf8().constData());
}

// Whatever the settings store watches is attached to a context of the call, never to the main loop, which
// would otherwise act on the store's own notices while another thread reads or writes.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;

 private:
  GMainContext* context_;
};

using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;

// Schemas of the default source or of `schemaFolder`.
class Schemas {
 public:
  explicit Schemas(const QString& schemaFolder) {
    if (schemaFolder.isEmpty()) {
      GSettingsSchemaSource* standard = g_settings_schema_source_get_default();
      if (standard) source_.reset(g_settings_schema_source_ref(standard));
    } else {
      source_.reset(g_settings_schema_source_new_from_directory(schemaFolder.toLocal8Bit().constData(), nullptr, FALSE,
                                                                nullptr));
    }
  }
  Schema lookup(const QString& id) const {
    return Schema(source_ ? g_settings_schema_source_lookup(source_.get(), id.toUtf8().constData(), TRUE) : nullptr);
  }

 private:
  std::unique_ptr<GSettingsSchemaSource, SourceUnref> source_;
};

QStringList strings(GSettings* settings, const char* key) {
  QStringList list;
  gchar** stored = g_settings_get_strv(settings, key);
  for (gchar** item = stored; item && *item; ++item) list << QString::fromUtf8(*item);
  g_strfreev(stored);
  return list;
}

}  // namespace

std::expected<void, QString> install(const std::vector<Binding>& bindings, const Store& store) {
  // Whatever the settings store watches is attached to a context of this call, never to the main loop,
  // which would otherwise act on the store's own notices while this thread writes.
  const PrivateContext context;
  const Backend backend = backendOf(store);
  const Schemas schemas(store.schemaFolder);
  const auto lookup = [&](const QString& id) { return schemas.lookup(id); };
  // GIO aborts the process on a schema it does not know: ask first.
  const auto list = lookup(schema);
  const auto entry = lookup(entrySchema);
  if (!list || !entry || !g_settings_schema_has_key(list.get(), "custom-keybindings"))
    return std::unexpected(QStringLiteral("GNOME's keyboard settings (%1) are not installed.").arg(schema));
  for (const char* key : {"name", "command", "binding"})
    if (!g_settings_schema_has_key(entry.get(), key))
      return std::unexpected(QStringLiteral("GNOME's keyboard settings (%1) are not installed.").arg(entrySchema));

  Settings media(g_settings_new_full(list.get(), backend.get(), nullptr));
  const QStringList paths = strings(media.get(), "custom-keybindings");
  QStringList kept;
  for (const QString& path : paths) {
    if (!isOurs(path)) {
      kept << path;
      continue;
    }
    // Ours from an earlier set: cleared; the bound ones are written again below.
    Settings old(g_settings_new_full(entry.get(), backend.get(), path.toUtf8().constData()));
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(old.get(), key);
  }
  for (const Binding& binding : bindings) {
    const QString path = entryPath(binding.id);
    Settings settings(g_settings_new_full(entry.get(), backend.get(), path.toUtf8().constData()));
    setText(settings.get(), "name", binding.name);
    setText(settings.get(), "command", binding.command);
    setText(settings.get(), "binding", binding.accelerator);
    kept << path;
  }
  std::vector<QByteArray> utf8;
  for (const QString& path : kept) utf8.push_back(path.toUtf8());
  std::vector<const gchar*> strv;
  for (const QByteArray& path : utf8) strv.push_back(path.constData());
  strv.push_back(nullptr);
  g_settings_set_strv(media.get(), "custom-keybindings", strv.data());
  g_settings_sync();
  return {};
}

std::optional<std::vector<std::pair<QString, QStringList>>> shellKeyBindings(const QStringList& keys,
                                                                            const Store& store) {
  const PrivateContext context;
  const Backend backend = backendOf(store);
  const Schema schema = Schemas(store.schemaFolder).lookup(shellSchema);
  if (!schema) return std::nullopt;
  Settings settings(g_settings_new_full(schema.get(), backend.get(), nullptr));
  std::vector<std::pair<QString, QStringList>> bindings;
  for (const QString& key : keys) {
    const QByteArray name = key.toUtf8();
    if (g_settings_schema_has_key(schema.get(), name.constData())) bindings.emplace_back(key, strings(settings.get(), name.constData()));
  }
  return bindings;
}

}  // namespace pictavo::GnomeShortcuts
