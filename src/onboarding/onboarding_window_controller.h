#pragma once

#include "foundation/actions/app_action.h"
#include "foundation/widgets/timing/main_timers.h"
#include "onboarding/onboarding_art.h"
#include "onboarding/onboarding_progress.h"
#include "onboarding/onboarding_system.h"
#include "platform/notifications/notification_center.h"
#include "settings/system_screenshot_shortcut.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <map>
#include <optional>
#include <set>
#include <vector>

class QWidget;

namespace pictavo {

class AppSettings;
class CaptureStore;
class HotKeys;
class OnboardingWindow;
class StackView;

// The first-run setup guide: a sidebar of the eight steps and the page of the current one. It keeps the
// user's progress (saved after every change, so the guide resumes after a restart), watches permissions,
// shortcuts and the first capture, moves on by itself when a permission it waits for arrives, and ends the
// guide by marking onboarding completed. Main thread only.
class OnboardingWindowController : public QObject {
  Q_OBJECT

 public:
  // Made on first use over the shared settings, shortcuts and history and the shell's live system.
  static OnboardingWindowController& shared();

  OnboardingWindowController(AppSettings& settings, HotKeys& hotKeys, CaptureStore& store, OnboardingSystem system);
  ~OnboardingWindowController() override;

  static constexpr std::chrono::milliseconds autoAdvanceDelay{1200};
  static constexpr std::chrono::milliseconds pollInterval{1000};

  void show();
  void next();
  void back();
  void finish();
  void restartNow();
  void go(OnboardingStep step, const std::optional<QString>& notice, bool announce);
  void refreshPermissions();
  void rebuildStepList();
  void buildPage();
  // The capture shortcuts the guide sets up: those this desktop can carry out.
  static std::vector<AppAction> captureShortcuts();
  // The warning of each capture shortcut that may not reach Pictavo.
  std::map<AppAction, QString> shortcutProblems() const;
  void stopShortcutRecording();
  void saveProgress();
  void announce(const QString& text);

  OnboardingWindow* window() const { return window_; }
  const OnboardingProgress& progress() const { return progress_; }
  const std::optional<QString>& notice() const { return notice_; }
  const std::set<Permission>& granted() const { return granted_; }
  std::optional<QUuid> firstCapture() const { return firstCapture_; }
  QWidget* page() const { return page_; }
  StackView* stepList() const { return stepList_; }

 private:
  // Pages: the blocks under the step header.
  QList<QWidget*> pageBlocks();
  QList<QWidget*> welcomePage();
  QList<QWidget*> screenRecordingPage();
  QList<QWidget*> permissionsPage();
  QList<QWidget*> shortcutsPage();
  QList<QWidget*> captureStylePage();
  QList<QWidget*> tryCapturePage();
  QList<QWidget*> tourPage();
  QList<QWidget*> donePage();
  QWidget* permissionRow(Permission permission, const QString& detail);
  QWidget* restartCard(const QString& message);
  QWidget* choiceGroup(const QString& key, const QString& title, QWidget* accessory, int selected,
                       const std::vector<std::array<QString, 3>>& options, std::function<void(int)> choose);
  QList<QWidget*> tourKeys(const std::vector<std::pair<AppAction, std::optional<QString>>>& entries) const;
  QWidget* tourCard(const QString& identifier, const QString& title, const QString& detail, OnboardingArt::Kind kind,
                    double width, const std::vector<std::pair<AppAction, std::optional<QString>>>& keys,
                    const std::optional<QString>& fallback);
  QWidget* notTurnableNote(Permission permission) const;
  void pressPermission(Permission permission);

  void buildWindow();
  void prepareToShow();
  void refreshGranted();
  void schedulePoll();
  void stopTimers();
  void becameActive();
  void shortcutsChanged();
  void captureCompleted(const QVariant& object);
  void slideIn(int direction);
  bool recorderIsRecording() const;
  // Ends the guide for good: timers stop, onboarding is completed and the stored progress goes.
  void complete();

  AppSettings& settings_;
  HotKeys& hotKeys_;
  CaptureStore& store_;
  OnboardingSystem system_;
  OnboardingProgress progress_;
  std::optional<QString> notice_;
  std::optional<QUuid> firstCapture_;
  std::set<Permission> granted_;
  std::vector<SystemScreenshotShortcut> systemShortcuts_;
  OnboardingWindow* window_ = nullptr;
  StackView* stepList_ = nullptr;
  QWidget* content_ = nullptr;
  QPointer<QWidget> page_;
  std::vector<NotificationCenter::Observation> observers_;
  QMetaObject::Connection activation_;
  MainTimers::Handle pollTimer_;
  bool polling_ = false;
  MainTimers::Handle advanceWork_;
  std::set<Permission> justTurnedOn_;
  bool celebrating_ = false;
};

}  // namespace pictavo
