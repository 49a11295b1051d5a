#include "app/system_screenshot_shortcuts.h"

#include "app/gnome_shortcuts.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>

namespace pictavo {
namespace {

enum class Desktop { gnome, kde, other };

Desktop currentDesktop() {
  const QStringList names = QString::fromLocal8Bit(std::getenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
  if (names.contains(QStringLiteral("GNOME"), Qt::CaseInsensitive)) return Desktop::gnome;
  if (names.contains(QStringLiteral("KDE"), Qt::CaseInsensitive)) return Desktop::kde;
  return Desktop::other;
}

}  // namespace

std::vector<SystemScreenshotShortcut> readSystemScreenshotShortcuts() {
  switch (currentDesktop()) {
    case Desktop::gnome: {
      std::vector<SystemScreenshotShortcut> shortcuts;
      if (const auto bindings = GnomeShortcuts::shellKeyBindings(SystemScreenshotShortcut::gnomeKeys()))
        for (const auto& [key, accelerators] : *bindings) shortcuts.push_back(SystemScreenshotShortcut::fromKeys(key, accelerators));
      return shortcuts;
    }
    case Desktop::kde: {
      QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/kglobalshortcutsrc"));
      // A missing file is KDE's defaults.
      const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(1 << 20)) : QString();
      return SystemScreenshotShortcut::fromKdeShortcuts(text);
    }
    case Desktop::other:
      break;
  }
  return {};
}

std::function<void()> keyboardSettingsOpener() {
  QString program;
  QStringList arguments;
  switch (currentDesktop()) {
    case Desktop::gnome:
      program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
      arguments = {QStringLiteral("keyboard")};
      break;
    case Desktop::kde:
      program = QStandardPaths::findExecutable(QStringLiteral("systemsettings"));
      arguments = {QStringLiteral("kcm_keys")};
      break;
    case Desktop::other:
      break;
  }
  if (program.isEmpty()) return {};
  return [program, arguments] { QProcess::startDetached(program, arguments); };
}

}  // namespace pictavo
