#include "app/gnome_shortcuts.h"

// GLib's headers name struct members after Qt's keywords.
#undef signals
#undef slots
#include <gio/gio.h>

#include <QRegularExpression>
#include <QScopeGuard>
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

}  // namespace

std::expected<void, QString> install(const std::vector<Binding>& bindings, const QString& schemaFolder) {
  // Whatever the settings store watches is attached to a context of this call, never to the main loop,
  // which would otherwise act on the store's own notices while this thread writes.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const auto restore = qScopeGuard([context] {
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  });
  std::unique_ptr<GSettingsSchemaSource, SourceUnref> source;
  if (schemaFolder.isEmpty()) {
    GSettingsSchemaSource* standard = g_settings_schema_source_get_default();
    if (standard) source.reset(g_settings_schema_source_ref(standard));
  } else {
    source.reset(g_settings_schema_source_new_from_directory(schemaFolder.toLocal8Bit().constData(), nullptr, FALSE, nullptr));
  }
  const auto lookup = [&](const QString& id) {
    return std::unique_ptr<GSettingsSchema, SchemaUnref>(
        source ? g_settings_schema_source_lookup(source.get(), id.toUtf8().constData(), TRUE) : nullptr);
  };
  // GIO aborts the process on a schema it does not know: ask first.
  const auto list = lookup(schema);
  const auto entry = lookup(entrySchema);
  if (!list || !entry || !g_settings_schema_has_key(list.get(), "custom-keybindings"))
    return std::unexpected(QStringLiteral("GNOME's keyboard settings (%1) are not installed.").arg(schema));
  for (const char* key : {"name", "command", "binding"})
    if (!g_settings_schema_has_key(entry.get(), key))
      return std::unexpected(QStringLiteral("GNOME's keyboard settings (%1) are not installed.").arg(entrySchema));

  Settings media(g_settings_new_full(list.get(), nullptr, nullptr));
  QStringList paths;
  {
    gchar** stored = g_settings_get_strv(media.get(), "custom-keybindings");
    for (gchar** path = stored; path && *path; ++path) paths << QString::fromUtf8(*path);
    g_strfreev(stored);
  }
  QStringList kept;
  for (const QString& path : paths) {
    if (!isOurs(path)) {
      kept << path;
      continue;
    }
    // Ours from an earlier set: cleared; the bound ones are written again below.
    Settings old(g_settings_new_full(entry.get(), nullptr, path.toUtf8().constData()));
    for (const char* key : {"name", "command", "binding"}) g_settings_reset(old.get(), key);
  }
  for (const Binding& binding : bindings) {
    const QString path = entryPath(binding.id);
    Settings settings(g_settings_new_full(entry.get(), nullptr, path.toUtf8().constData()));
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

}  // namespace pictavo::GnomeShortcuts
