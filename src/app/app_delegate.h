#pragma once

#include "foundation/actions/app_action.h"
#include "app/shell_settings.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace pictavo {

// Starts the application in a fixed order, decides which first window appears, holds links and files that
// arrive while it starts, answers a reopen and runs the two-stage quit.
class AppDelegate : public QObject {
  Q_OBJECT

 public:
  // An action whose shortcut could not be registered, with the text of that shortcut (may be empty).
  using UnavailableShortcut = std::pair<AppAction, QString>;

  // Every launch step, in order; tests replace them with recorders.
  struct LaunchSteps {
    std::function<void()> startTelemetry;
    std::function<void()> syncLaunchAtLogin;
    std::function<void()> startUpdater;
    std::function<void()> buildMainMenu;
    std::function<void()> installStatusItem;
    std::function<std::vector<UnavailableShortcut>()> registerShortcuts;
    std::function<void()> runRetentionSweep;
    std::function<void()> warmUpRecognition;
    std::function<void()> recogniseHistoryLater;
    std::function<void()> checkUnfinishedRecordings;
    std::function<void()> reportCutExports;
    std::function<void()> observeScreens;
    std::function<void()> warmUpCaptureLater;
    std::function<void()> prepareTextModelsLater;
    std::function<void()> loadRecordingDevices;
    std::function<void()> startAssistant;
    std::function<void()> installServices;
    std::function<void()> showOnboarding;
    std::function<void()> showMainWindow;
    std::function<void(const QList<QUrl>&)> route;
    std::function<void()> closeTelemetry;

    // Every seam by name, for the start-up check that each is filled or waits for a named subsystem.
    template <class V>
    void forEachHook(V&& visit) {
      visit("startTelemetry", startTelemetry);
      visit("syncLaunchAtLogin", syncLaunchAtLogin);
      visit("startUpdater", startUpdater);
      visit("buildMainMenu", buildMainMenu);
      visit("installStatusItem", installStatusItem);
      visit("registerShortcuts", registerShortcuts);
      visit("runRetentionSweep", runRetentionSweep);
      visit("warmUpRecognition", warmUpRecognition);
      visit("recogniseHistoryLater", recogniseHistoryLater);
      visit("checkUnfinishedRecordings", checkUnfinishedRecordings);
      visit("reportCutExports", reportCutExports);
      visit("observeScreens", observeScreens);
      visit("warmUpCaptureLater", warmUpCaptureLater);
      visit("prepareTextModelsLater", prepareTextModelsLater);
      visit("loadRecordingDevices", loadRecordingDevices);
      visit("startAssistant", startAssistant);
      visit("installServices", installServices);
      visit("showOnboarding", showOnboarding);
      visit("showMainWindow", showMainWindow);
      visit("route", route);
      visit("closeTelemetry", closeTelemetry);
    }
  };

  explicit AppDelegate(QStringList arguments = {}, ShellSettings* settings = nullptr);
  ~AppDelegate() override;

  // The steps of the running application.
  LaunchSteps liveSteps();
  void setSteps(LaunchSteps steps) { steps_ = std::move(steps); }

  void applicationDidFinishLaunching();
  void open(const QList<QUrl>& urls);
  bool applicationShouldHandleReopen();
  // Asks the editors and the running work whether quitting may go on; quits when they all agree.
  void requestQuit();
  // The same for whoever has no delegate at hand (the relaunch).
  static void requestApplicationQuit();
  // The desktop ends its session (logout, shutdown) and asks first, as Quit does: the editors review their
  // unsaved changes when `mayAsk` lets them. False when that review refused, or when `mayAsk` and an export
  // still runs (the user is told): the desktop is to cancel the end of the session. Otherwise the running work
  // finishes and the application keeps running, since another program may still cancel the end: it ends when
  // the session does (`terminate`).
  bool commitData(bool mayAsk);
  // Told to end (SIGTERM, the session manager's Die): the running work finishes, waited for
  // `terminationWaitLimit` at most, and the application ends with status 0 whatever it answered; nothing is
  // asked. Exports still running then are named at the next start.
  void terminate();
  static constexpr std::chrono::seconds terminationWaitLimit{10};
  void setTerminationWait(std::chrono::milliseconds wait) { terminationWait_ = wait; }
  // Answers the desktop's end-of-session request, its session manager's Die and SIGTERM from now on.
  void followDesktopSession();
  void applicationWillTerminate();

  // Main-menu targets.
  void checkForUpdates();
  void openSettings();
  void captureArea();

  bool didFinishLaunching() const { return didFinishLaunching_; }
  const QList<QUrl>& pendingURLs() const { return pendingURLs_; }
  QTimer* retentionTimer() const { return retentionTimer_; }

  static QString shortcutConflictList(std::vector<UnavailableShortcut> unavailable);

  QSystemTrayIcon* statusItem() const;
  QMenu* statusMenu() const;

 private:
  void installTrayItem();

  QStringList arguments_;
  ShellSettings& settings_;
  LaunchSteps steps_;
  bool didFinishLaunching_ = false;
  QList<QUrl> pendingURLs_;
  QTimer* retentionTimer_ = nullptr;
  bool terminating_ = false;
  std::chrono::milliseconds terminationWait_ = terminationWaitLimit;
};

}  // namespace pictavo
