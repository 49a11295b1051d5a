#include "settings/installed_text.h"

#include "platform/log/log.h"
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QProcess>

namespace pictavo::InstalledText {

bool open(std::string_view name) {
  const Log log(QStringLiteral("Settings"));
  const auto file = AppPaths::configurationFile(name);
  if (!file) {
    const QString folder = QCoreApplication::applicationDirPath();
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    log.error(QStringLiteral("Not opening %1: neither %2/%1 nor %2/../share/pictavo/%1 exists").arg(text, folder));
    return false;
  }
  const QString path = QString::fromStdString(file->lexically_normal().string());
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {path})) {
    log.error(QStringLiteral("Could not start xdg-open for %1").arg(path));
    return false;
  }
  return true;
}

}  // namespace pictavo::InstalledText
