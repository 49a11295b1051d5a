#include "mainwindow/main_window_services.h"

#include "foundation/l10n/l10n.h"
#include "foundation/widgets/feedback/toast.h"
#include "platform/log/log.h"

namespace pictavo {

MainWindowServices& MainWindowServices::shared() {
  static MainWindowServices services;
  return services;
}

void mainWindowNotAvailable(const QString& feature) {
  Log(QStringLiteral("MainWindow")).info(QStringLiteral("not available in this build: %1").arg(feature));
  Toast::show(L10n::localized(QStringLiteral("Not available yet")), feature, QStringLiteral("exclamationmark.triangle"));
}

}  // namespace pictavo
