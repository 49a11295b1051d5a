#include "app/opened_urls.h"

#include "app/app_actions.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "foundation/l10n/l10n.h"
#include "platform/log/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace pictavo::OpenedURLs {
namespace {

void openGuide(const QUrl& url) {
  const QFileInfo file(url.toLocalFile());
  const QString resolved = file.canonicalFilePath();
  if (resolved.isEmpty()) {
    presentError(L10n::localized(QStringLiteral("The file “%@” couldn’t be opened because there is no such file."), {file.fileName()}));
    return;
  }
  // Something is there, but no guide file: say what it is rather than blame a project's format.
  if (const QFileInfo target(resolved); target.isDir()) {
    presentError(shellText("The file “%1” couldn’t be opened because it’s a folder.").arg(file.fileName()));
    return;
  } else if (!target.isFile()) {
    presentError(shellText("The file “%1” couldn’t be opened because it isn’t a regular file.").arg(file.fileName()));
    return;
  }
  if (const auto& open = ShellServices::shared().openGuide) open(resolved);
}

QString openedKind(const QUrl& url) {
  if (url.isLocalFile()) return QStringLiteral("a file");
  if (AppActions::schemes().contains(url.scheme().toLower())) return QStringLiteral("an automation link");
  return QStringLiteral("a link");
}


void routeOne(const QUrl& url, ShellSettings& settings) {
  ShellServices& services = ShellServices::shared();
  // Only the kind: a link or path can carry private names, and another application chose the scheme.
  Log(QStringLiteral("App")).info(QStringLiteral("opened: %1").arg(openedKind(url)));
  if (!url.isLocalFile()) {
    AppActions::handle(url, settings);
    return;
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

// One link per turn of the event loop: the interface answers between them however many came.
void routeInTurn(QList<QUrl> urls, ShellSettings& settings) {
  if (urls.isEmpty()) return;
  routeOne(urls.takeFirst(), settings);
  if (!urls.isEmpty())
    QTimer::singleShot(0, qApp, [urls = std::move(urls), &settings] { routeInTurn(urls, settings); });
}

}  // namespace

QStringList refusedLinks(const QList<QUrl>& urls) {
  QStringList reasons;
  for (const QUrl& url : urls) {
    if (url.isLocalFile() || !AppActions::schemes().contains(url.scheme().toLower())) continue;
    if (const auto request = AppActions::parse(url); !request) reasons << request.error();
  }
  return reasons;
}

void route(const QList<QUrl>& urls, ShellSettings& settings) {
  if (urls.isEmpty()) return;
  ShellServices& services = ShellServices::shared();
  routeInTurn(services.openPictures ? services.openPictures(urls) : urls, settings);
}

}  // namespace pictavo::OpenedURLs
