#include "app/app_delegate.h"
#include "app/app_windows.h"
#include "app/application_help.h"
#include "app/hot_key_manager.h"
#include "app/idle_memory_release.h"
#include "app/image_services.h"
#include "app/interface_services.h"
#include "app/opened_urls.h"
#include "app/process_roles.h"
#include "app/shortcut_command.h"
#include "app/single_instance.h"
#include "app/shell_version.h"
#include "assistant/server/process_mode.h"
#include "capture/store/step_timeline.h"
#include "foundation/media_work/media_work.h"
#include "platform/display/qt_platform_choice.h"
#include "platform/memory/process_allocator.h"
#include "platform/paths/app_paths.h"
#include "platform/sanitizer/leak_suppressions.h"
#include "recognition/capture_recognition.h"

#include <QApplication>
#include <QDir>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

QtMessageHandler qtMessages = nullptr;

// Without a session runtime folder Pictavo keeps its sockets in its data folder, where the command line looks
// too; Qt, asked for the folder at start-up, would still warn of it at every launch.
void withoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set")) return;
  if (qtMessages) qtMessages(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  pictavo::memory::configureProcessAllocator();
  {
    std::vector<std::string> arguments(argv, argv + argc);
    if (const std::optional<int> status = pictavo::ProcessMode::run(arguments, pictavo::standardProcessRoles())) return *status;
    // Answered here: it needs no display, and a running copy must not take it for links to open.
    if (const std::optional<std::string> text = pictavo::ApplicationHelp::answer(arguments, pictavo::shellVersion)) {
      std::fputs(text->c_str(), stdout);
      return 0;
    }
  }

  // The moment a desktop's key binding ran us: where the shortcut's latency starts.
  const double startedAt = pictavo::StepTimeline::uptime();
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const auto shortcut = pictavo::ShortcutCommand::fromArguments(arguments);
  if (shortcut && !*shortcut) {
    std::fprintf(stderr, "Pictavo: %s\n", shortcut->error().toLocal8Bit().constData());
    return 2;
  }
  // A file manager's "Open With" entry: its files go to the entry's mode, not to the usual opening.
  const auto service = shortcut ? std::nullopt : pictavo::ImageServices::requestFromArguments(arguments);
  const QList<QUrl> urls =
      shortcut ? QList<QUrl>()
               : pictavo::SingleInstance::urlsFromArguments(service ? service->arguments : arguments, QDir::currentPath());

  // One application per user: a later start hands its links and files over and ends.
  std::unique_ptr<pictavo::SingleInstance> instance = pictavo::SingleInstance::acquire();
  if (!instance) {
    if (shortcut && pictavo::SingleInstance::handOverAction(**shortcut, startedAt)) return 0;
    if (shortcut) {
      std::fprintf(stderr, "Pictavo is already running but did not answer.\n");
      return 1;
    }
    if (pictavo::SingleInstance::handOver(urls, service ? service->mode : QString())) {
      // The running copy shows what is wrong with a mistyped link; whoever typed it here hears it too.
      const QStringList refused = pictavo::OpenedURLs::refusedLinks(urls);
      for (const QString& reason : refused) std::fprintf(stderr, "Pictavo: %s\n", reason.toLocal8Bit().constData());
      return refused.isEmpty() ? 0 : 2;
    }
    std::fprintf(stderr, "Pictavo is already running but did not answer.\n");
    return 1;
  }

  pictavo::display::chooseQtPlatform();
  std::optional<std::string> sessionRuntime;
  const bool runtimeFallback = pictavo::AppPaths::runtimeFolderIsFallback();
  if (runtimeFallback) {
    qtMessages = qInstallMessageHandler(withoutRuntimeFolderWarning);
    if (const char* named = std::getenv("XDG_RUNTIME_DIR")) sessionRuntime = named;
    // Qt looks for a Wayland socket there as it starts and would make a folder of its own in the system's
    // temporary folder, left behind at every start: it is shown our private one (made by the lock) meanwhile.
    // Qt refuses one that others may read, as the data folder is when a start with a session runtime folder
    // made it.
    ::chmod(pictavo::AppPaths::runtimeFolder().c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", pictavo::AppPaths::runtimeFolder().c_str(), 1);
  }
  QApplication application(argc, argv);
  if (runtimeFallback && sessionRuntime) ::setenv("XDG_RUNTIME_DIR", sessionRuntime->c_str(), 1);
  else if (runtimeFallback) ::unsetenv("XDG_RUNTIME_DIR");
  // The application lives in the tray: closing its last window does not quit it.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationVersion(QString::fromLatin1(pictavo::shellVersion));
  // Freed pictures stay in the allocator between captures; a pause gives them back.
  pictavo::IdleMemoryRelease::install();
  pictavo::installInterfaceServices();
  static pictavo::AppDelegate delegate(arguments);
  // Logout, shutdown and SIGTERM finish the running work as Quit does.
  delegate.followDesktopSession();
  pictavo::AppWindows::shared();
  QObject::connect(instance.get(), &pictavo::SingleInstance::requested, &delegate, [](const QList<QUrl>& urls) {
    if (urls.isEmpty()) delegate.applicationShouldHandleReopen();
    else delegate.open(urls);
  });
  QObject::connect(instance.get(), &pictavo::SingleInstance::serviceRequested, &delegate,
                   [](const QString& mode, const QList<QUrl>& files) { pictavo::ImageServices::shared().respond(files, mode); });
  QObject::connect(instance.get(), &pictavo::SingleInstance::actionRequested, &delegate,
                   [](pictavo::AppAction action, double uptime) { pictavo::HotKeyManager::shared().handleCommand(action, uptime); });
  instance->listen();
  if (!service) delegate.open(pictavo::SingleInstance::firstLinks(urls, urls.size()));
  delegate.applicationDidFinishLaunching();
  // Started by a shortcut: its action follows the launch, timed from now rather than from the start-up.
  if (shortcut) pictavo::HotKeyManager::shared().handleCommand(**shortcut, std::nullopt);
  if (service) pictavo::ImageServices::shared().respond(pictavo::SingleInstance::firstLinks(urls, urls.size()), service->mode);
  QApplication::exec();
  // The reading of captures' text for search is given up rather than waited for as the queues drain: the next
  // launch reads what it missed. Its helper children end and are reaped here.
  pictavo::CaptureRecognition::stopBackgroundWork();
  // Exports and voice work still running are cancelled and joined before anything static goes.
  pictavo::MediaWork::cancelAndJoin();
  delegate.applicationWillTerminate();
  return 0;
}
