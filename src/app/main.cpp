#include "app/app_delegate.h"
#include "app/app_windows.h"
#include "app/image_services.h"
#include "app/interface_services.h"
#include "app/process_roles.h"
#include "app/single_instance.h"
#include "app/shell_version.h"
#include "assistant/server/process_mode.h"
#include "platform/display/qt_platform_choice.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  {
    std::vector<std::string> arguments(argv, argv + argc);
    if (const std::optional<int> status = pictavo::ProcessMode::run(arguments, pictavo::standardProcessRoles())) return *status;
  }

  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // A file manager's "Open With" entry: its files go to the entry's mode, not to the usual opening.
  const auto service = pictavo::ImageServices::requestFromArguments(arguments);
  const QList<QUrl> urls =
      pictavo::SingleInstance::urlsFromArguments(service ? service->arguments : arguments, QDir::currentPath());

  // One application per user: a later start hands its links and files over and ends.
  std::unique_ptr<pictavo::SingleInstance> instance = pictavo::SingleInstance::acquire();
  if (!instance) {
    if (pictavo::SingleInstance::handOver(urls, service ? service->mode : QString())) return 0;
    std::fprintf(stderr, "Pictavo is already running but did not answer.\n");
    return 1;
  }

  pictavo::display::chooseQtPlatform();
  QApplication application(argc, argv);
  // The application lives in the tray: closing its last window does not quit it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationVersion(QString::fromLatin1(pictavo::shellVersion));
  pictavo::installInterfaceServices();
  static pictavo::AppDelegate delegate(arguments);
  pictavo::AppWindows::shared();
  QObject::connect(instance.get(), &pictavo::SingleInstance::requested, &delegate, [](const QList<QUrl>& urls) {
    if (urls.isEmpty()) delegate.applicationShouldHandleReopen();
    else delegate.open(urls);
  });
  QObject::connect(instance.get(), &pictavo::SingleInstance::serviceRequested, &delegate,
                   [](const QString& mode, const QList<QUrl>& files) { pictavo::ImageServices::shared().respond(files, mode); });
  instance->listen();
  if (!service) delegate.open(urls);
  delegate.applicationDidFinishLaunching();
  if (service) pictavo::ImageServices::shared().respond(urls, service->mode);
  QApplication::exec();
  delegate.applicationWillTerminate();
  return 0;
}
