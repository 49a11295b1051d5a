#include "capture/delivery/delivery_settings.h"

#include "foundation/files/file_naming.h"
#include "foundation/settings/app_settings.h"

#include <limits>

namespace pictavo::DeliverySettings {

const SettingKey<bool> askForFileNameKey = Setting::boolean(QStringLiteral("AskForFileName"), false);
// Silent: a counted save would otherwise re-lay out every canvas and the quick panel.
const SettingKey<std::int64_t> fileCounterKey =
    Setting::integer(QStringLiteral("FileCounter"), 1, std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max(), Setting::Bounds::fallBack, false);

bool askForFileName(const AppSettings& settings) { return settings.value(askForFileNameKey); }

std::int64_t fileCounter(const AppSettings& settings) { return std::max<std::int64_t>(settings.value(fileCounterKey), 1); }

void consumeFileCounter(AppSettings& settings, std::optional<std::int64_t> value, const QString& finalName) {
  if (!value || fileCounter(settings) != *value || !FileNaming::containsNumber(*value, finalName)) return;
  if (*value == std::numeric_limits<std::int64_t>::max()) return;
  settings.setValue(fileCounterKey, *value + 1);
}

}  // namespace pictavo::DeliverySettings
