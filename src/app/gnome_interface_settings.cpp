#include "app/gnome_interface_settings.h"

// GLib's headers name struct members after Qt's keywords.
#undef signals
#undef slots
#include <gio/gio.h>

#include <vector>

namespace pictavo::GnomeInterfaceSettings {
namespace {

constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
constexpr const char* accessibilitySchema = "org.gnome.desktop.a11y.interface";

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;

struct SettingsUnref {
  void operator()(GSettings* settings) const { g_object_unref(settings); }
};
using Settings = std::unique_ptr<GSettings, SettingsUnref>;

// GIO aborts the process on a schema it does not know: ask first.
Schema lookup(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  return Schema(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

Settings open(const Schema& schema) { return Settings(g_settings_new_full(schema.get(), nullptr, nullptr)); }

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

// The value the user set for `key`, when it has the type asked for.
GVariant* userValue(GSettings* settings, GSettingsSchema* schema, const char* key, const GVariantType* type) {
  if (!g_settings_schema_has_key(schema, key)) return nullptr;
  GVariant* value = g_settings_get_user_value(settings, key);
  if (value && !g_variant_is_of_type(value, type)) {
    g_variant_unref(value);
    return nullptr;
  }
  return value;
}

std::optional<QString> userText(GSettings* settings, GSettingsSchema* schema, const char* key) {
  GVariant* value = userValue(settings, schema, key, G_VARIANT_TYPE_STRING);
  if (!value) return std::nullopt;
  const QString text = QString::fromUtf8(g_variant_get_string(value, nullptr));
  g_variant_unref(value);
  return text;
}

std::optional<bool> userSwitch(GSettings* settings, GSettingsSchema* schema, const char* key) {
  GVariant* value = userValue(settings, schema, key, G_VARIANT_TYPE_BOOLEAN);
  if (!value) return std::nullopt;
  const bool on = g_variant_get_boolean(value);
  g_variant_unref(value);
  return on;
}

void onChanged(GSettings*, gchar*, gpointer data) {
  if (const auto& changed = static_cast<Watch*>(data)->changed) changed();
}

}  // namespace

Values read() {
  Values values;
  if (const Schema schema = lookup(interfaceSchema)) {
    const Settings settings = open(schema);
    values.colorScheme = userText(settings.get(), schema.get(), "color-scheme");
    values.gtkTheme = userText(settings.get(), schema.get(), "gtk-theme");
    values.enableAnimations = userSwitch(settings.get(), schema.get(), "enable-animations");
  }
  if (const Schema schema = lookup(accessibilitySchema)) {
    const Settings settings = open(schema);
    values.highContrast = userSwitch(settings.get(), schema.get(), "high-contrast");
  }
  return values;
}

std::shared_ptr<void> watch(std::function<void()> changed) {
  auto watches = std::make_shared<std::vector<std::unique_ptr<Watch>>>();
  for (const char* id : {interfaceSchema, accessibilitySchema}) {
    const Schema schema = lookup(id);
    if (!schema) continue;
    auto& watch = watches->emplace_back(std::make_unique<Watch>());
    watch->changed = changed;
    watch->settings = g_settings_new_full(schema.get(), nullptr, nullptr);
    // The signal comes through the main context, which Qt's event loop runs on the main thread.
    watch->handler = g_signal_connect(watch->settings, "changed", G_CALLBACK(onChanged), watch.get());
  }
  if (watches->empty()) return nullptr;
  return watches;
}

}  // namespace pictavo::GnomeInterfaceSettings
