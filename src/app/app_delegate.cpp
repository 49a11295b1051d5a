#include "app/app_delegate.h"

#include "capture/engine/shareable_content_cache.h"
#include "recording/interface/recording_devices.h"
#include "app/recognition_launch.h"
#include "app/startup_code.h"

#include "app/app_actions.h"
#include "app/app_updater.h"
#include "app/app_windows.h"
#include "app/desktop_shortcuts.h"
#include "app/hot_key_manager.h"
#include "app/image_services.h"
#include "app/launch_at_login_manager.h"
#include "app/main_menu.h"
#include "app/observability.h"
#include "app/opened_urls.h"
#include "app/retention_sweep.h"
#include "app/session_end.h"
#include "app/shell_services.h"
#include "app/shell_text.h"
#include "app/shortcut_command.h"
#include "app/status_bar_controller.h"
#include "app/termination_signal.h"
#include "assistant/server/mcp_service.h"
#include "foundation/l10n/l10n.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/log/log.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>

namespace pictavo {
namespace {

void call(const std::function<void()>& step) {
  if (step) step();
}

}  // namespace

AppDelegate::AppDelegate(QStringList arguments, ShellSettings* settings)
    : arguments_(std::move(arguments)), settings_(settings ? *settings : ShellSettings::shared()) {
  steps_ = liveSteps();
}

AppDelegate::~AppDelegate() = default;

QString AppDelegate::shortcutConflictList(std::vector<UnavailableShortcut> unavailable) {
  std::sort(unavailable.begin(), unavailable.end(), [](const auto& a, const auto& b) {
    return rawValue(a.first).toStdU16String() < rawValue(b.first).toStdU16String();
  });
  QStringList pieces;
  for (const auto& [action, shortcut] : unavailable) pieces << title(action) + QLatin1Char(' ') + shortcut;
  return pieces.join(QStringLiteral(", "));
}

AppDelegate::LaunchSteps AppDelegate::liveSteps() {
  LaunchSteps steps;
  ShellSettings& settings = settings_;
  steps.startTelemetry = [] { Observability::shared().start(); };
  steps.syncLaunchAtLogin = [] { LaunchAtLoginManager::shared().synchronize(); };
  steps.startUpdater = [] { AppUpdater::shared().start(); };
  steps.buildMainMenu = [this] {
    MainMenu::Targets targets;
    targets.updaterAvailable = [] { return AppUpdater::shared().isAvailable(); };
    targets.checkForUpdates = [this] { checkForUpdates(); };
    targets.openSettings = [this] { openSettings(); };
    targets.captureArea = [this] { captureArea(); };
    targets.openImage = [] { AppActions::perform(AppAction::openImage); };
    targets.openClipboard = [] { AppActions::perform(AppAction::openClipboard); };
    targets.about = [] {
      QMessageBox::about(nullptr, shellText("About Pictavo"),
                         QStringLiteral("Pictavo %1").arg(QCoreApplication::applicationVersion()));
    };
    targets.quit = [this] { requestQuit(); };
    MainMenu::shared().build(targets);
  };
  steps.installStatusItem = [this] { installTrayItem(); };
  steps.registerShortcuts = [] {
    HotKeyManager& manager = HotKeyManager::shared();
    manager.onAction = [](AppAction action) { AppActions::perform(action); };
    manager.registerAll();
    if (manager.bindsInDesktop()) {
      // Once the launch has opened its windows (the guide): the desktop stacks the window mapped last on top.
      MainQueue::async([] { DesktopShortcuts::publish(HotKeyManager::shared()); });
      // A binding changed later (settings, onboarding) reaches the desktop too.
      static const auto following = AppSettings::shared().notificationCenter().addObserver(
          HotKeyManager::shortcutsChangedNotification,
          [](const Notification&) { DesktopShortcuts::publish(HotKeyManager::shared()); });
    }
    std::vector<UnavailableShortcut> unavailable;
    // Without global shortcuts (Wayland) nothing is "in use by another app"; the README says so.
    if (!manager.hasGlobalShortcuts()) return unavailable;
    for (const AppAction action : manager.unavailable()) {
      const std::optional<KeyCombo> combo = manager.shortcut(action);
      unavailable.emplace_back(action, combo ? combo->displayString() : QString());
    }
    return unavailable;
  };
  steps.runRetentionSweep = [&settings] { RetentionSweep(settings, RetentionSweep::liveHooks()).run(); };
  steps.checkUnfinishedRecordings = [] { call(ShellServices::shared().checkUnfinishedRecordings); };
  steps.reportCutExports = [&settings] { SessionEnd::reportCutExports(settings); };
  // The capture cache is primed now and dropped whenever the monitors change.
  steps.observeScreens = [] { ShareableContentCache::observeScreenChanges(); };
  steps.loadRecordingDevices = [] { RecordingDevices::refresh(); };
  steps.warmUpCaptureLater = [] {
    QTimer::singleShot(1500, qApp, [] {
      call(ShellServices::shared().warmUpCapture);
      // After the capture warm-up's own first paints, which it has already spread over the next moments.
      QTimer::singleShot(600, qApp, [] {
        call(ShellServices::shared().warmUpQuickPanel);
        // Once the warm-ups have painted and let go of what they needed only once.
        StartupCode::releaseLater(std::chrono::seconds(3));
      });
    });
  };
  steps.showOnboarding = [] { call(ShellServices::shared().showOnboarding); };
  steps.showMainWindow = [] {
    if (const auto& show = ShellServices::shared().showMainWindow) show(MainPage::home);
    else notAvailable(shellText("The main window"));
  };
  steps.route = [&settings](const QList<QUrl>& urls) { OpenedURLs::route(urls, settings); };
  steps.startAssistant = [] { MCPService::shared().start(); };
  steps.installServices = [] { ImageServices::shared(); };
  steps.closeTelemetry = [] { Observability::shared().close(); };
  fillRecognitionSteps(steps);
  return steps;
}

void AppDelegate::applicationDidFinishLaunching() {
  QApplication::setApplicationName(QStringLiteral("Pictavo"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pictavo"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/pictavo.svg")));

  call(steps_.startTelemetry);
  call(steps_.syncLaunchAtLogin);
  call(steps_.startUpdater);
  call(steps_.buildMainMenu);
  call(steps_.installStatusItem);
  if (steps_.registerShortcuts) {
    const std::vector<UnavailableShortcut> unavailable = steps_.registerShortcuts();
    if (!unavailable.empty()) {
      Notice notice;
      notice.style = Notice::Style::warning;
      notice.title = shellText("Some shortcuts are in use by another app");
      notice.message =
          L10n::localized(QStringLiteral("These shortcuts weren't registered: %@. Choose different keys in Settings."),
                          {shortcutConflictList(unavailable)});
      notice.actions = {{shellText("Later"), false, [] {}},
                        {shellText("Change Shortcuts"), true, [] {
                           ShellServices::shared().showSettings(QStringLiteral("settings.section.shortcuts"));
                         }}};
      notice.key = QStringLiteral("shortcuts.conflict");
      showNotice(notice);
    }
  }
  call(steps_.runRetentionSweep);
  call(steps_.warmUpRecognition);
  call(steps_.recogniseHistoryLater);
  call(steps_.checkUnfinishedRecordings);
  call(steps_.reportCutExports);
  call(steps_.observeScreens);
  call(steps_.warmUpCaptureLater);
  call(steps_.prepareTextModelsLater);
  call(steps_.loadRecordingDevices);
  call(steps_.startAssistant);
  call(steps_.installServices);

  retentionTimer_ = new QTimer(this);
  retentionTimer_->setInterval(std::chrono::hours(1));
  // A coarse timer may fire a little late, like a tolerance of some minutes.
  retentionTimer_->setTimerType(Qt::VeryCoarseTimer);
  connect(retentionTimer_, &QTimer::timeout, this, [this] { call(steps_.runRetentionSweep); });
  retentionTimer_->start();

  const bool autostart = arguments_.contains(QStringLiteral("--autostart"));
  const bool quiet = autostart || arguments_.contains(QStringLiteral("--mcp-launch")) ||
                     arguments_.contains(ShortcutCommand::option) || !pendingURLs_.isEmpty();
  if (!settings_.onboardingCompleted() && !autostart) call(steps_.showOnboarding);
  else if (!quiet) call(steps_.showMainWindow);

  didFinishLaunching_ = true;
  const QList<QUrl> queued = std::exchange(pendingURLs_, {});
  if (steps_.route) steps_.route(queued);
}

void AppDelegate::open(const QList<QUrl>& urls) {
  if (didFinishLaunching_) {
    if (steps_.route) steps_.route(urls);
    return;
  }
  pendingURLs_.append(urls);
}

bool AppDelegate::applicationShouldHandleReopen() {
  if (AppWindows::shared().reopen()) return true;
  if (settings_.onboardingCompleted()) call(steps_.showMainWindow);
  else call(steps_.showOnboarding);
  return true;
}

namespace {

// The running work finishes, then the application ends: when the preparation agrees, or whatever it answers
// when `mustEnd`. A preparation that answers after `guard` is gone ends nothing.
void prepareAndExit(QPointer<QObject> guard, bool mustEnd) {
  // exit(), not quit(): quit() asks every window to close first and gives up when one refuses, and the main
  // window refuses (it hides to keep its state). The review and the preparation have already asked.
  const auto& prepare = ShellServices::shared().prepareForQuit;
  if (!prepare) return QApplication::exit(0);
  prepare([guard, mustEnd](bool terminate) {
    if (guard && (terminate || mustEnd)) QApplication::exit(0);
  });
}

bool reviewAccepts() {
  const auto& review = ShellServices::shared().reviewUnsavedChanges;
  return !review || review();
}

// Quits unless the review or the preparation refuses.
void quitUnlessRefused(QPointer<QObject> guard) {
  if (reviewAccepts()) prepareAndExit(guard, false);
}

}  // namespace

void AppDelegate::requestQuit() { quitUnlessRefused(this); }

void AppDelegate::requestApplicationQuit() { quitUnlessRefused(qApp); }

bool AppDelegate::commitData(bool mayAsk) {
  // Without leave to ask nothing is put to the user. Another program may still cancel the logout, so this only
  // finishes the running work: the application ends with the session (SIGTERM, or the session's quit).
  if (mayAsk && !reviewAccepts()) return false;
  // The answer cannot wait for an export, and an export may outlast any wait after Die: with leave to speak,
  // the save is reported as not done, which stops the logout, and the user is told why.
  if (mayAsk && SessionEnd::exportsRunning()) {
    SessionEnd::sayFinishingExports();
    return false;
  }
  if (const auto& prepare = ShellServices::shared().prepareForQuit) prepare([](bool) {});
  return true;
}

void AppDelegate::terminate() {
  if (std::exchange(terminating_, true)) return;
  Log(QStringLiteral("App")).info(QStringLiteral("asked to end: finishing the running work"));
  prepareAndExit(this, true);
  QTimer::singleShot(terminationWait_, this, [this] {
    SessionEnd::recordCutExports(settings_);
    QApplication::exit(0);
  });
}

void AppDelegate::followDesktopSession() {
  // Direct: Qt answers the session manager as soon as this returns, so everything is decided here.
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
    const bool mayAsk = manager.allowsInteraction();
    // A refusal keeps the interaction, with which Qt tells the manager to cancel the logout.
    if (!commitData(mayAsk)) manager.cancel();
    else if (mayAsk) manager.release();
  }, Qt::DirectConnection);
  new TerminationSignal([this] { terminate(); }, this);
  SessionEnd::followDie([this] { terminate(); }, this);
}

void AppDelegate::applicationWillTerminate() {
  if (QSystemTrayIcon* item = statusItem()) item->hide();
  call(steps_.closeTelemetry);
}

void AppDelegate::checkForUpdates() { AppUpdater::shared().checkForUpdates(); }

void AppDelegate::openSettings() {
  ShellServices::shared().showSettings(QStringLiteral("settings.section.general"));
}

void AppDelegate::captureArea() { AppActions::perform(AppAction::captureArea); }

void AppDelegate::installTrayItem() {
  StatusBarController::shared().install([guard = QPointer<AppDelegate>(this)] {
    if (guard) guard->requestQuit();
  });
}

QSystemTrayIcon* AppDelegate::statusItem() const { return StatusBarController::shared().statusItem(); }
QMenu* AppDelegate::statusMenu() const { return StatusBarController::shared().menu(); }

}  // namespace pictavo
