#include "app/launch_at_login_manager.h"

#include "app/installed_program.h"
#include "platform/files/file_ops.h"
#include "platform/log/log.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <unistd.h>

#include <cerrno>

#include <system_error>

namespace pictavo {
namespace {

// Inside a double-quoted Exec= argument these four take a backslash; then the string value's own escape
// rule doubles every backslash, and a field code's "%" is written "%%".
QString quotedExecArgument(const QString& argument) {
  QString quoted;
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'%', QStringLiteral("%%"));
  return u'"' + quoted + u'"';
}

}  // namespace

LaunchAtLoginManager& LaunchAtLoginManager::shared() {
  static LaunchAtLoginManager manager(AppSettings::shared(), QCoreApplication::applicationFilePath(),
                                      defaultInstalledFolders());
  return manager;
}

LaunchAtLoginManager::LaunchAtLoginManager(AppSettings& settings, QString executable, QStringList installedFolders)
    : settings_(settings), executable_(std::move(executable)), installedFolders_(std::move(installedFolders)) {}

QStringList LaunchAtLoginManager::defaultInstalledFolders() { return InstalledProgram::defaultFolders(); }

std::filesystem::path LaunchAtLoginManager::entryPath() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::filesystem::path(config.toStdString()) / "autostart" / (label + QStringLiteral(".desktop")).toStdString();
}

QByteArray LaunchAtLoginManager::entryText(const QString& program) {
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Pictavo\n"
                                "Comment=Capture, annotate and share screenshots and screen recordings\n");
  // TryExec: a desktop skips the entry once the program is gone; an uninstall finds its own entry by it.
  text += QStringLiteral("TryExec=%1\n").arg(QString(program).replace(u'\\', QStringLiteral("\\\\")));
  text += QStringLiteral("Exec=%1 --autostart\n").arg(quotedExecArgument(program));
  text += QStringLiteral("Icon=pictavo\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
  return text.toUtf8();
}

std::optional<QString> LaunchAtLoginManager::installedProgram() const {
  return InstalledProgram::find(executable_, installedFolders_);
}

bool LaunchAtLoginManager::isEnabled() const {
  std::error_code error;
  return std::filesystem::exists(entryPath(), error);
}

PosixResult<> LaunchAtLoginManager::setEnabled(bool enabled) {
  const std::filesystem::path path = entryPath();
  PosixResult<> done;
  if (enabled) {
    if (const std::optional<QString> program = installedProgram()) {
      std::error_code error;
      std::filesystem::create_directories(path.parent_path(), error);
      const QByteArray text = entryText(*program);
      done = error ? std::unexpected(PosixError{error.value(), "mkdir", path.parent_path()})
                   : FileOps::writeAtomically(path, std::string_view(text.constData(), text.size()));
      if (!done) Log(QStringLiteral("App")).error(QStringLiteral("the autostart entry could not be written"));
    } else {
      Log(QStringLiteral("App")).info(QStringLiteral("not installed: no autostart entry for %1").arg(executable_));
    }
  } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    done = std::unexpected(PosixError{errno, "unlink", path});
  }
  if (onStateChanged) onStateChanged(isEnabled());
  settings_.notificationCenter().post(AppSettings::didChangeNotification());
  return done;
}

void LaunchAtLoginManager::synchronize() {
  if (!settings_.value(initDefaultsKey)) {
    // A build or temporary copy must not claim the one first-run switch-on.
    if (!installedProgram()) return;
    settings_.setValue(initDefaultsKey, true);
    setEnabled(true);
  } else if (isEnabled()) {
    setEnabled(true);
  }
}

}  // namespace pictavo
