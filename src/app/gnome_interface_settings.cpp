#include "app/gnome_interface_settings.h"

// GLib's headers name struct members after Qt's keywords.
#undef signals
#undef slots
#include <gio/gio.h>

namespace pictavo::GnomeInterfaceSettings {
namespace {

constexpr const char* interfaceSchema = "org.gnome.desktop.interface";

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;

// GIO aborts the process on a schema it does not know: ask first.
Schema lookup() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  return Schema(source ? g_settings_schema_source_lookup(source, interfaceSchema, TRUE) : nullptr);
}

struct Watch {
  GSettings* settings = nullptr;
  gulong handler = 0;
  std::function<void()> changed;
  ~Watch() {
    if (!settings) return;
    if (handler) g_signal_handler_disconnect(settings, handler);
    g_object_unref(settings);
  }
};

std::optional<QString> userText(GSettings* settings, GSettingsSchema* schema, const char* key) {
  if (!g_settings_schema_has_key(schema, key)) return std::nullopt;
  GVariant* value = g_settings_get_user_value(settings, key);
  if (!value) return std::nullopt;
  std::optional<QString> text;
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) text = QString::fromUtf8(g_variant_get_string(value, nullptr));
  g_variant_unref(value);
  return text;
}

void onChanged(GSettings*, gchar*, gpointer data) {
  if (const auto& changed = static_cast<Watch*>(data)->changed) changed();
}

}  // namespace

Values read() {
  const Schema schema = lookup();
  if (!schema) return {};
  GSettings* settings = g_settings_new_full(schema.get(), nullptr, nullptr);
  Values values{userText(settings, schema.get(), "color-scheme"), userText(settings, schema.get(), "gtk-theme")};
  g_object_unref(settings);
  return values;
}

std::shared_ptr<void> watch(std::function<void()> changed) {
  const Schema schema = lookup();
  if (!schema) return nullptr;
  auto watch = std::make_shared<Watch>();
  watch->changed = std::move(changed);
  watch->settings = g_settings_new_full(schema.get(), nullptr, nullptr);
  // The signal comes through the main context, which Qt's event loop runs on the main thread.
  watch->handler = g_signal_connect(watch->settings, "changed", G_CALLBACK(onChanged), watch.get());
  return watch;
}

}  // namespace pictavo::GnomeInterfaceSettings
