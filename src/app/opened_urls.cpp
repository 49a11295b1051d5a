#include "app/opened_urls.h"

#include "app/app_actions.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "platform/log/log.h"

#include <QFileInfo>

namespace pictavo::OpenedURLs {
namespace {

void openGuide(const QUrl& url) {
  const QFileInfo file(url.toLocalFile());
  const QString resolved = file.canonicalFilePath();
  if (resolved.isEmpty()) {
    presentError(shellText("The file “%1” couldn’t be opened because there is no such file.").arg(file.fileName()));
    return;
  }
  if (!QFileInfo(resolved).isFile()) {
    presentError(shellText("This Pictavo project can't be opened. Its format, version or image size isn't supported."));
    return;
  }
  if (const auto& open = ShellServices::shared().openGuide) open(resolved);
  else notAvailable(shellText("Guides"));
}

QString openedKind(const QUrl& url) {
  if (url.isLocalFile()) return QStringLiteral("a file");
  if (AppActions::schemes().contains(url.scheme().toLower())) return QStringLiteral("an automation link");
  return QStringLiteral("a link");
}

}  // namespace

void route(const QList<QUrl>& urls, ShellSettings& settings) {
  if (urls.isEmpty()) return;
  ShellServices& services = ShellServices::shared();
  const QList<QUrl> others = services.openPictures ? services.openPictures(urls) : urls;
  for (const QUrl& url : others) {
    // Only the kind: a link or path can carry private names, and another application chose the scheme.
    Log(QStringLiteral("App")).info(QStringLiteral("opened: %1").arg(openedKind(url)));
    if (!url.isLocalFile()) {
      AppActions::handle(url, settings);
      continue;
    }
    const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (extension == QLatin1StringView("pictavopreset")) {
      if (services.importPreset) services.importPreset(url.toLocalFile());
      else notAvailable(shellText("Appearance presets"));
    } else if (extension == QLatin1StringView("orbeniguide")) {
      openGuide(url);
    } else if (services.importProject) {
      services.importProject(url.toLocalFile());
    } else {
      notAvailable(shellText("Opening projects"));
    }
  }
}

}  // namespace pictavo::OpenedURLs
