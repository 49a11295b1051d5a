#include "app/installed_program.h"

#include <QDir>
#include <QFileInfo>

namespace pictavo::InstalledProgram {

QStringList defaultFolders() {
  return {QStringLiteral("/usr"), QStringLiteral("/opt"), QDir::homePath() + QStringLiteral("/.local/bin")};
}

std::optional<QString> find(const QString& executable, const QStringList& folders) {
  const QString program = QFileInfo(executable).canonicalFilePath();
  if (program.isEmpty() || program.contains(u'\n') || program.contains(u'\r')) return std::nullopt;
  for (const QString& folder : folders) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty() && program.startsWith(canonical + u'/')) return program;
  }
  return std::nullopt;
}

}  // namespace pictavo::InstalledProgram
