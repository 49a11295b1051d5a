#include "app/shell_services.h"

#include "app/shell_text.h"
#include "platform/log/log.h"

namespace pictavo {

ShellServices& ShellServices::shared() {
  static ShellServices services;
  return services;
}

void showNotice(const Notice& notice) {
  if (const auto& show = ShellServices::shared().showNotice) {
    show(notice);
    return;
  }
  Log(QStringLiteral("App")).info(QStringLiteral("notice %1: %2").arg(notice.key.value_or(QString()), notice.title));
}

void showToast(const ToastMessage& toast) {
  if (const auto& show = ShellServices::shared().showToast) {
    show(toast);
    return;
  }
  Log(QStringLiteral("App")).info(QStringLiteral("toast: %1").arg(toast.title));
}

void presentError(const QString& message) {
  if (const auto& present = ShellServices::shared().presentError) {
    present(message);
    return;
  }
  Notice notice;
  notice.style = Notice::Style::error;
  notice.title = message;
  showNotice(notice);
}

void notAvailable(const QString& feature) {
  Log(QStringLiteral("App")).info(QStringLiteral("not available in this build: %1").arg(feature));
  showToast({shellText("Not available yet"), feature, QStringLiteral("exclamationmark.triangle")});
}

}  // namespace pictavo
