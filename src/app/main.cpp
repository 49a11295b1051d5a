#include "app/app_delegate.h"
#include "app/app_windows.h"
#include "app/interface_services.h"
#include "app/process_roles.h"
#include "app/single_instance.h"
#include "app/shell_version.h"
#include "assistant/server/process_mode.h"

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
  const QList<QUrl> urls = pictavo::SingleInstance::urlsFromArguments(arguments, QDir::currentPath());

  // One application per user: a later start hands its links and files over and ends.
  std::unique_ptr<pictavo::SingleInstance> instance = pictavo::SingleInstance::acquire();
  if (!instance) {
    if (pictavo::SingleInstance::handOver(urls)) return 0;
    std::fprintf(stderr, "Pictavo is already running but did not answer.\n");
    return 1;
  }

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
  instance->listen();
  delegate.open(urls);
  delegate.applicationDidFinishLaunching();
  QApplication::exec();
  delegate.applicationWillTerminate();
  return 0;
}
