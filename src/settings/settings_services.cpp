#include "settings/settings_services.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/log/log.h"

namespace pictavo {

SettingsServices& SettingsServices::shared() {
  static SettingsServices services;
  return services;
}

void settingsNotAvailable(const QString& feature) {
  Log(QStringLiteral("Settings")).info(QStringLiteral("not available in this build: %1").arg(feature));
  Toast::show(L10n::localized(QStringLiteral("Not available yet")), feature, QStringLiteral("exclamationmark.triangle"));
}

}  // namespace pictavo
