#include "app/test_pictures.h"
#include "capture/session/model/capture_options.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings_keys.h"
#include "foundation/settings/settings_test_support.h"
#include "foundation/widgets/accessibility/announcement.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/accessibility_audit.h"
#include "foundation/widgets/layout/stack_view.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/motion/animations.h"
#include "onboarding/onboarding_services.h"
#include "onboarding/onboarding_views.h"
#include "onboarding/onboarding_window.h"
#include "onboarding/onboarding_window_controller.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/status/status_views.h"
#include "platform/testing/event_loop.h"
#include "settings/fake_hot_keys.h"
#include "settings/settings_services.h"
#include "settings/shortcut_recorder_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <QScrollArea>

#include <QScrollBar>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace std::chrono_literals;
using State = OnboardingStepBadge::State;

// A controller over a private settings file, a fake system, shortcuts in memory and time that moves when told.
class OnboardingControllerTest : public testsupport::SettingsFileTest {
 protected:
  OnboardingControllerTest() {
    MainTimers::setShared(&timers);
    setAnnouncementObserver([this](const QString& text, AnnouncementPriority) { announced.append(text); });
    system.isGranted = [this](Permission p) { return granted.contains(p); };
    system.refresh = [this] { ++refreshes; };
    system.canAsk = [](Permission) { return std::nullopt; };
    system.request = [](Permission) {};
    system.open = [](const QUrl&) {};
    system.relaunch = [this] { ++relaunches; };
    system.captureArea = [this] { ++captures; };
    system.screenshotShortcuts = [] { return std::vector<SystemScreenshotShortcut>{}; };
    OnboardingServices::shared().showMainWindow = [this] { ++mainWindows; };
    hotKeys.shortcuts[AppAction::captureArea] = KeyCombo{6, KeyCombo::option};
  }
  ~OnboardingControllerTest() override {
    controller.reset();
    OnboardingServices::shared() = OnboardingServices{};
    setAnnouncementObserver({});
    MainTimers::setShared(nullptr);
  }

  OnboardingWindowController& make() {
    controller = std::make_unique<OnboardingWindowController>(settings_, hotKeys, CaptureStore::shared(), system);
    return *controller;
  }
  void storeProgress(const OnboardingProgress& progress) { progress.save(settings_); }
  QStringList rowStatus(int position) const {
    auto* row = qobject_cast<OnboardingStepRow*>(controller->stepList()->arrangedViews().at(position));
    return {row->accessibleName(), QString::number(int(row->badge()->state()))};
  }
  State badge(OnboardingStep step) const {
    return qobject_cast<OnboardingStepRow*>(controller->stepList()->arrangedViews().at(int(step)))->badge()->state();
  }
  OBButton* nextButton() const {
    if (auto* next = firstSubview<OBButton>(controller->page(), QStringLiteral("onboarding.next"))) return next;
    return firstSubview<OBButton>(controller->page(), QStringLiteral("onboarding.skip"));
  }

  ManualMainTimers timers;
  FakeHotKeys hotKeys;
  OnboardingSystem system;
  std::set<Permission> granted;
  QStringList announced;
  int refreshes = 0, relaunches = 0, captures = 0, mainWindows = 0;
  std::unique_ptr<OnboardingWindowController> controller;
};

TEST_F(OnboardingControllerTest, AGrantOnAPollTickIsAnnouncedAndMovesOnUnlessTheUserMoved) {
  storeProgress({OnboardingStep::screenRecording, {}, {}, false, false});
  OnboardingWindowController& guide = make();
  guide.show();
  ASSERT_EQ(guide.progress().step, OnboardingStep::screenRecording);
  EXPECT_EQ(nextButton()->title(), QStringLiteral("Skip for Now"));
  announced.clear();

  granted.insert(Permission::screenRecording);
  timers.advance(1000ms);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(guide.notice(), QStringLiteral("Screen Recording is on."));
  EXPECT_EQ(announced, QStringList{"Screen Recording is on."});
  EXPECT_EQ(badge(OnboardingStep::screenRecording), State::current);
  EXPECT_EQ(nextButton()->title(), QStringLiteral("Continue"));
  EXPECT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.notice")));
  timers.advance(1100ms);
  EXPECT_EQ(guide.progress().step, OnboardingStep::screenRecording);
  timers.advance(100ms);
  EXPECT_EQ(guide.progress().step, OnboardingStep::permissions);
  EXPECT_EQ(OnboardingProgress::load(settings_)->step, OnboardingStep::permissions);

  // Three of the four optional permissions do not move on; a user who moved elsewhere stays there.
  granted.insert({Permission::eventControl, Permission::microphone, Permission::camera});
  guide.refreshPermissions();
  timers.advance(1200ms);
  EXPECT_EQ(guide.progress().step, OnboardingStep::permissions);
  granted.insert(Permission::inputMonitoring);
  guide.refreshPermissions();
  guide.go(OnboardingStep::tour, std::nullopt, false);
  timers.advance(1200ms);
  EXPECT_EQ(guide.progress().step, OnboardingStep::tour);
}

TEST_F(OnboardingControllerTest, AGrantOnAnotherStepIsSpokenWithoutRebuildingOrMoving) {
  storeProgress({OnboardingStep::shortcuts, {}, {}, false, false});
  OnboardingWindowController& guide = make();
  guide.show();
  const QWidget* page = guide.page();
  announced.clear();
  granted.insert(Permission::screenRecording);
  guide.refreshPermissions();
  EXPECT_EQ(guide.page(), page);
  EXPECT_EQ(announced, QStringList{"Screen Recording is on."});
  EXPECT_TRUE(rowStatus(1).front().endsWith(QStringLiteral(", On")));
  timers.advance(2000ms);
  EXPECT_EQ(guide.progress().step, OnboardingStep::shortcuts);
}

TEST_F(OnboardingControllerTest, ResumeSkipsGrantedStepsAndWelcomesBack) {
  storeProgress({OnboardingStep::screenRecording, {}, {"microphone"}, false, false});
  granted = {Permission::screenRecording, Permission::eventControl, Permission::microphone, Permission::camera,
             Permission::inputMonitoring};
  OnboardingWindowController& guide = make();
  guide.show();
  EXPECT_EQ(guide.progress().step, OnboardingStep::shortcuts);
  const QString notice = QStringLiteral("Welcome back. Now on: Screen Recording, Accessibility, Camera, Reading Keystrokes.");
  EXPECT_EQ(guide.notice(), notice);
  EXPECT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.notice")));

  // A visible guide is only brought forward.
  guide.go(OnboardingStep::tour, std::nullopt, false);
  guide.show();
  EXPECT_EQ(guide.progress().step, OnboardingStep::tour);
}

TEST_F(OnboardingControllerTest, ClosingCompletesWithoutTheMainWindowFinishingOpensIt) {
  storeProgress({OnboardingStep::tour, {}, {}, false, false});
  OnboardingWindowController& guide = make();
  guide.show();
  guide.window()->close();
  EXPECT_TRUE(settings_.value(AppSettingsKeys::onboardingCompleted));
  EXPECT_FALSE(OnboardingProgress::load(settings_));
  EXPECT_EQ(mainWindows, 0);
  EXPECT_EQ(timers.pendingCount(), 0u);

  // Shown again from Settings: fresh, at the start, and nothing is saved any more.
  guide.show();
  EXPECT_EQ(guide.progress().step, OnboardingStep::welcome);
  guide.next();
  EXPECT_FALSE(OnboardingProgress::load(settings_));
  guide.go(OnboardingStep::done, std::nullopt, false);
  EXPECT_EQ(nextButton()->title(), QStringLiteral("Start Using Pictavo"));
  guide.next();
  EXPECT_EQ(mainWindows, 1);
  EXPECT_FALSE(guide.window()->isVisible());
}

TEST_F(OnboardingControllerTest, SkippingScreenRecordingMarksItsRowAndTheNextButtonFollowsTheStep) {
  OnboardingWindowController& guide = make();
  guide.show();
  struct Case {
    OnboardingStep step;
    const char* title;
    const char* identifier;
  };
  const Case cases[] = {
      {OnboardingStep::welcome, "Get Started", "onboarding.next"},
      {OnboardingStep::screenRecording, "Skip for Now", "onboarding.skip"},
      {OnboardingStep::permissions, "Continue", "onboarding.next"},
      {OnboardingStep::tryCapture, "Continue", "onboarding.next"},
      {OnboardingStep::done, "Start Using Pictavo", "onboarding.next"},
  };
  for (const Case& c : cases) {
    guide.go(c.step, std::nullopt, false);
    EXPECT_EQ(nextButton()->title(), QString::fromUtf8(c.title)) << c.title;
    EXPECT_EQ(nextButton()->objectName(), QString::fromUtf8(c.identifier)) << c.title;
    EXPECT_EQ(bool(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.back"))), c.step != OnboardingStep::welcome);
  }

  guide.go(OnboardingStep::screenRecording, std::nullopt, false);
  EXPECT_EQ(badge(OnboardingStep::screenRecording), State::current);
  guide.next();
  EXPECT_TRUE(guide.progress().skippedScreenRecording);
  EXPECT_EQ(badge(OnboardingStep::screenRecording), State::attention);
  EXPECT_TRUE(rowStatus(1).front().endsWith(QStringLiteral("Off · skipped")));
  guide.back();
  EXPECT_TRUE(rowStatus(1).front().endsWith(QStringLiteral("Required")));
  EXPECT_EQ(badge(OnboardingStep::screenRecording), State::current);
}

TEST_F(OnboardingControllerTest, StepRowsReportShortcutsCaptureStyleAndTheFirstCapture) {
  OnboardingWindowController& guide = make();
  guide.show();
  guide.go(OnboardingStep::shortcuts, std::nullopt, false);
  EXPECT_EQ(rowStatus(3).front(), QStringLiteral("Step 4: Shortcuts, Currently Alt+Z"));
  hotKeys.unavailableActions = {AppAction::captureArea};
  guide.rebuildStepList();
  EXPECT_EQ(rowStatus(3).front(), QStringLiteral("Step 4: Shortcuts, Needs attention"));
  EXPECT_EQ(badge(OnboardingStep::shortcuts), State::current);
  guide.go(OnboardingStep::tour, std::nullopt, false);
  EXPECT_EQ(badge(OnboardingStep::shortcuts), State::attention);
  hotKeys.unavailableActions.clear();
  hotKeys.shortcuts[AppAction::captureArea] = std::nullopt;
  guide.rebuildStepList();
  EXPECT_EQ(rowStatus(3).front(), QStringLiteral("Step 4: Shortcuts, Not Set"));

  EXPECT_TRUE(rowStatus(4).front().endsWith(QStringLiteral("Adjust first")));
  settings_.setValue(CaptureOptionKeys::captureOnRelease, true);
  guide.rebuildStepList();
  EXPECT_TRUE(rowStatus(4).front().endsWith(QStringLiteral("Capture at once")));
  EXPECT_TRUE(rowStatus(2).front().endsWith(QStringLiteral("0 of 4 on")));
  EXPECT_TRUE(rowStatus(5).front().endsWith(QStringLiteral("Not yet")));
}

TEST_F(OnboardingControllerTest, OnlyACaptureOnTheVisibleTryItStepCounts) {
  OnboardingWindowController& guide = make();
  guide.show();
  guide.go(OnboardingStep::shortcuts, std::nullopt, false);
  const QUuid id = QUuid::createUuid();
  NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, QVariant::fromValue(id));
  EXPECT_FALSE(guide.progress().captured);

  guide.go(OnboardingStep::tryCapture, std::nullopt, false);
  EXPECT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.try.waiting")));
  firstSubview<OBButton>(guide.page(), QStringLiteral("onboarding.captureNow"))->click();
  EXPECT_EQ(captures, 1);
  announced.clear();
  NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, QVariant::fromValue(id));
  EXPECT_TRUE(guide.progress().captured);
  EXPECT_EQ(guide.firstCapture(), id);
  EXPECT_TRUE(OnboardingProgress::load(settings_)->captured);
  EXPECT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.try.success")));
  EXPECT_EQ(announced, QStringList{"Nice, that's your first capture!"});
  EXPECT_TRUE(rowStatus(5).front().endsWith(QStringLiteral("Done")));

  // Not a capture's identifier: still done, without a picture.
  NotificationCenter::defaultCenter().post(CaptureStore::completedNotification, QStringLiteral("x"));
  EXPECT_FALSE(guide.firstCapture());
  guide.window()->hide();
  guide.go(OnboardingStep::tryCapture, std::nullopt, false);
  EXPECT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.try.success")));
}

TEST_F(OnboardingControllerTest, AShortcutChangeWhileARecorderListensRebuildsNothing) {
  OnboardingWindowController& guide = make();
  guide.show();
  guide.go(OnboardingStep::shortcuts, std::nullopt, false);
  auto* recorder = guide.page()->findChild<ShortcutRecorderButton*>();
  ASSERT_TRUE(recorder);
  recorder->startRecording();
  ASSERT_TRUE(recorder->isRecording());
  // Every key goes to the listening recorder, also those the window's buttons answer.
  QApplication::setActiveWindow(guide.window());
  recorder->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), recorder);
  for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
    override.ignore();
    QCoreApplication::sendEvent(guide.window(), &override);
    EXPECT_TRUE(override.isAccepted()) << key;
  }
  const QWidget* page = guide.page();
  const QWidget* firstRow = guide.stepList()->arrangedViews().front();
  NotificationCenter::defaultCenter().post(QStringLiteral("Orbeni.ShortcutsChanged"));
  EXPECT_EQ(guide.page(), page);
  EXPECT_EQ(guide.stepList()->arrangedViews().front(), firstRow);

  // Leaving the page ends the listening first.
  guide.go(OnboardingStep::captureStyle, std::nullopt, false);
  EXPECT_FALSE(recorder->isRecording());
  NotificationCenter::defaultCenter().post(QStringLiteral("Orbeni.ShortcutsChanged"));
  EXPECT_NE(guide.stepList()->arrangedViews().front(), firstRow);
}

TEST_F(OnboardingControllerTest, RestartSavesFirst) {
  storeProgress({OnboardingStep::permissions, {"camera"}, {}, false, false});
  OnboardingWindowController& guide = make();
  guide.show();
  ASSERT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.restartCard")));
  firstSubview<OBButton>(guide.page(), QStringLiteral("onboarding.restart"))->click();
  EXPECT_EQ(relaunches, 1);
  EXPECT_EQ(OnboardingProgress::load(settings_)->requested, std::set<QString>{"camera"});
}

// Where nothing in Pictavo can turn a permission on, the row says what is missing instead of offering a button
// that would do nothing.
TEST_F(OnboardingControllerTest, APermissionNothingCanTurnOnSaysWhatIsMissing) {
  QList<Permission> pressed;
  OnboardingServices::shared().turnOn = [&](Permission p, AppSettings&, const OnboardingSystem&) { pressed.append(p); };
  OnboardingServices::shared().missing = [](Permission p) -> std::optional<QString> {
    if (p == Permission::microphone) return QStringLiteral("No microphone found.");
    return std::nullopt;
  };
  OnboardingWindowController& guide = make();
  guide.show();
  guide.go(OnboardingStep::permissions, std::nullopt, false);
  EXPECT_FALSE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.permission.microphone")));
  auto* missing = firstSubview<QLabel>(guide.page(), QStringLiteral("onboarding.permission.microphone.missing"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->text(), QStringLiteral("No microphone found."));

  firstSubview<OBButton>(guide.page(), QStringLiteral("onboarding.permission.camera"))->click();
  EXPECT_EQ(pressed, QList<Permission>{Permission::camera});
  EXPECT_TRUE(guide.progress().requested.contains(QStringLiteral("camera")));
  EXPECT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.restartCard")));

  // Screen access that cannot be asked for: no button, the reason beside the status.
  OnboardingServices::shared().missing = [](Permission) { return std::optional(QStringLiteral("Not available.")); };
  guide.go(OnboardingStep::screenRecording, std::nullopt, false);
  EXPECT_FALSE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.openSettings")));
  EXPECT_TRUE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.permission.screenRecording.missing")));
}

// The reason beside a permission nothing can turn on stays on one line where it fits.
TEST_F(OnboardingControllerTest, AShortReasonStaysOnOneLine) {
  OnboardingServices::shared().missing = [](Permission p) -> std::optional<QString> {
    if (p == Permission::camera) return QStringLiteral("No camera found.");
    return std::nullopt;
  };
  OnboardingWindowController& guide = make();
  guide.show();
  guide.go(OnboardingStep::permissions, std::nullopt, false);
  QCoreApplication::processEvents();
  auto* missing = firstSubview<Label>(guide.page(), QStringLiteral("onboarding.permission.camera.missing"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->visibleLines(missing->contentsRect().width()), QStringList{QStringLiteral("No camera found.")});
}

// Step 2 names where screen access is granted in the session Pictavo runs in.
TEST_F(OnboardingControllerTest, ScreenAccessNamesThePlaceOfTheSession) {
  const struct Case {
    const char* session;
    const char* path;
  } cases[] = {{"x11", "X11 session › Screen capture"}, {"wayland", "Desktop Portal › Screenshot"}};
  granted = {Permission::screenRecording};
  OnboardingWindowController& guide = make();
  guide.show();
  for (const Case& c : cases) {
    ::setenv("XDG_SESSION_TYPE", c.session, 1);
    guide.go(OnboardingStep::screenRecording, std::nullopt, false);
    auto* path = firstSubview<Label>(guide.page(), QStringLiteral("onboarding.screen.path"));
    ASSERT_TRUE(path) << c.session;
    EXPECT_EQ(path->text(), QString::fromUtf8(c.path));
  }
  ::unsetenv("XDG_SESSION_TYPE");
}

// "Open Keyboard Settings" is offered only where something opens the desktop's keyboard settings.
TEST_F(OnboardingControllerTest, KeyboardSettingsAreOfferedOnlyWhereTheyOpen) {
  int opened = 0;
  for (const bool opens : {false, true}) {
    SettingsServices::shared().keyboardSettingsOpener = [opens, &opened]() -> std::function<void()> {
      if (!opens) return {};
      return [&opened] { ++opened; };
    };
    OnboardingWindowController& guide = make();
    guide.show();
    guide.go(OnboardingStep::shortcuts, std::nullopt, false);
    auto* button = firstSubview<QAbstractButton>(guide.page(), QStringLiteral("onboarding.keyboardSettings"));
    EXPECT_EQ(button != nullptr, opens);
    if (button) button->click();
  }
  EXPECT_EQ(opened, 1);
  SettingsServices::shared().keyboardSettingsOpener = nullptr;
}

// Each choice's cards share their row evenly, however long their texts.
TEST_F(OnboardingControllerTest, TheCaptureStyleCardsOfAChoiceAreEquallyWide) {
  OnboardingWindowController& guide = make();
  guide.show();
  guide.go(OnboardingStep::captureStyle, std::nullopt, false);
  QCoreApplication::processEvents();
  for (const char* key : {"area", "text"}) {
    auto* first = firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.style.%1.0").arg(key));
    auto* second = firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.style.%1.1").arg(key));
    ASSERT_TRUE(first && second) << key;
    EXPECT_LE(std::abs(first->width() - second->width()), 1) << key << ": " << first->width() << " and " << second->width();
    EXPECT_GT(first->width(), 150) << key;
  }
}

// Where the desktop binds the keys, the shortcuts step says how and copies the commands, and the first
// capture's step does not promise a key that nothing holds yet.
TEST_F(OnboardingControllerTest, WhereTheDesktopBindsTheKeysTheGuideSaysHow) {
  OnboardingServices::shared().desktopBinding = [] {
    return OnboardingServices::DesktopBinding{QStringLiteral("Add these lines to your sway configuration and reload it."),
                                              QStringLiteral("bindsym Mod1+z exec pictavo --shortcut captureArea")};
  };
  const auto texts = [](QWidget* page) {
    QStringList all;
    for (QLabel* label : page->findChildren<QLabel*>()) all << label->text();
    return all.join(u'\n');
  };
  for (const bool inDesktop : {false, true}) {
    SCOPED_TRACE(inDesktop);
    hotKeys.inDesktop = inDesktop;
    OnboardingWindowController& guide = make();
    guide.show();
    guide.go(OnboardingStep::shortcuts, std::nullopt, false);
    auto* copy = firstSubview<QAbstractButton>(guide.page(), QStringLiteral("onboarding.shortcuts.copyCommands"));
    EXPECT_EQ(copy != nullptr, inDesktop);
    EXPECT_EQ(texts(guide.page()).contains(QStringLiteral("They work in every app")), !inDesktop);
    EXPECT_EQ(texts(guide.page()).contains(QStringLiteral("Add these lines to your sway configuration")), inDesktop);
    if (copy) {
      copy->click();
      EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bindsym Mod1+z exec pictavo --shortcut captureArea"));
    }
    guide.go(OnboardingStep::tryCapture, std::nullopt, false);
    EXPECT_EQ(texts(guide.page()).contains(QStringLiteral("Once your desktop binds")), inDesktop) << texts(guide.page()).toStdString();
  }
}

// A desktop without a window list (Wayland) gets no Window or Scrolling shortcut to set up, and the tour's capture
// card promises neither: it names the whole screen instead.
TEST_F(OnboardingControllerTest, ActionsTheDesktopCannotDoAreNeitherSetUpNorToured) {
  hotKeys.resetToDefaults();
  granted = {Permission::screenRecording};
  const auto texts = [](QWidget* widget) {
    QStringList all;
    for (QLabel* label : widget->findChildren<QLabel*>()) all << label->text();
    return all.join(u'\n');
  };
  for (const bool listsWindows : {true, false}) {
    SCOPED_TRACE(listsWindows);
    OnboardingServices::shared().unavailableActions = [listsWindows] {
      return listsWindows ? std::set<AppAction>{}
                          : std::set<AppAction>{AppAction::captureWindow, AppAction::captureScrolling};
    };
    OnboardingWindowController& guide = make();
    guide.show();
    guide.go(OnboardingStep::shortcuts, std::nullopt, false);
    for (const AppAction action : {AppAction::captureWindow, AppAction::captureScrolling})
      EXPECT_EQ(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.shortcutRow.") + rawValue(action)) != nullptr,
                listsWindows) << rawValue(action).toStdString();
    for (const AppAction action : {AppAction::captureArea, AppAction::captureFullscreen, AppAction::recordScreen})
      EXPECT_NE(firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.shortcutRow.") + rawValue(action)), nullptr)
          << rawValue(action).toStdString();
    guide.go(OnboardingStep::tour, std::nullopt, false);
    QWidget* capture = firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.tour.capture"));
    ASSERT_NE(capture, nullptr);
    const QString said = texts(capture);
    EXPECT_EQ(said.contains(QStringLiteral("click a window")), listsWindows) << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("Window")), listsWindows) << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("Scrolling")), listsWindows) << said.toStdString();
    EXPECT_EQ(said.contains(QStringLiteral("Full Screen")), !listsWindows) << said.toStdString();
  }
}

TEST_F(OnboardingControllerTest, StepsSlideInUnlessMotionIsReduced) {
  OnboardingWindowController& guide = make();
  guide.show();
  guide.next();
  EXPECT_TRUE(Animations::find(guide.page(), QStringLiteral("onboarding.slide")));
  SystemAppearance reduced = SystemAppearance::current();
  reduced.reduceMotion = true;
  SystemAppearance::setCurrent(reduced);
  guide.next();
  EXPECT_FALSE(Animations::find(guide.page(), QStringLiteral("onboarding.slide")));
  reduced.reduceMotion = false;
  SystemAppearance::setCurrent(reduced);
}

// With the shortcuts a new user has, spelt out as Linux writes them, every tour card stays inside the page's
// margins, as wide on the right as on the left.
TEST_F(OnboardingControllerTest, TheTourCardsKeepThePagesMarginsWithTheDefaultShortcuts) {
  hotKeys.resetToDefaults();
  granted = {Permission::screenRecording};
  OnboardingWindowController& guide = make();
  guide.show();
  guide.go(OnboardingStep::tour, std::nullopt, false);
  QWidget* tour = firstSubview<QWidget>(guide.page(), QStringLiteral("onboarding.tour"));
  ASSERT_NE(tour, nullptr);
  QWidget* capture = firstSubview<QWidget>(tour, QStringLiteral("onboarding.tour.capture"));
  ASSERT_NE(capture, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return capture->isVisible() && capture->width() > 0; }));
  // Measured where the page comes to rest: the step's slide moves it sideways while it runs.
  ASSERT_TRUE(processEventsUntilAnimationsEnd(*guide.window()));
  QCoreApplication::processEvents();
  const QWidget* window = guide.window();
  const int left = capture->mapTo(window, QPoint(0, 0)).x() - guide.page()->mapTo(window, QPoint(0, 0)).x();
  for (const QString& name : {QStringLiteral("onboarding.tour.capture"), QStringLiteral("onboarding.tour.text"),
                              QStringLiteral("onboarding.tour.pin"), QStringLiteral("onboarding.tour.phone")}) {
    QWidget* card = firstSubview<QWidget>(tour, name);
    ASSERT_NE(card, nullptr) << name.toStdString();
    const int right = window->width() - card->mapTo(window, QPoint(card->width(), 0)).x();
    EXPECT_GE(right, left) << name.toStdString() << ": " << right << " px to the window's edge";
  }
  // The shortcuts of the first card are all there, none cut off.
  QWidget* keys = nullptr;
  for (auto* cap : capture->findChildren<KeyCapView*>()) {
    const QRect inCard(cap->mapTo(capture, QPoint(0, 0)), cap->size());
    EXPECT_TRUE(capture->rect().contains(inCard)) << cap->accessibleName().toStdString();
    keys = cap;
  }
  EXPECT_NE(keys, nullptr);
  // All of it shows at the window's size: no scrolling, the last row clear of the footer.
  for (auto* scroll : guide.window()->findChildren<QScrollArea*>()) {
    if (scroll->isVisible() && scroll->isAncestorOf(tour)) {
      EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the tour needs " << scroll->widget()->height() << " of "
                                                              << scroll->viewport()->height();
    }
  }
  EXPECT_TRUE(guide.window()->grab().toImage().save(testing::picturePath(QStringLiteral("onboarding-tour-defaults.png"))));
}

// build/test/onboarding-<step>-light.png and -dark.png, for people to look at.
TEST_F(OnboardingControllerTest, PicturesOfEveryStep) {
  granted = {Permission::screenRecording, Permission::microphone};
  OnboardingServices::shared().missing = [](Permission p) -> std::optional<QString> {
    if (p == Permission::camera) return QStringLiteral("No camera found.");
    return std::nullopt;
  };
  OnboardingWindowController& guide = make();
  guide.show();
  for (int position = 0; position < OnboardingSteps::count; ++position) {
    const auto step = static_cast<OnboardingStep>(position);
    // Hidden while the step changes, so that no transition is caught half-way.
    guide.window()->hide();
    guide.go(step, step == OnboardingStep::permissions ? std::optional(QStringLiteral("Microphone is on.")) : std::nullopt,
             false);
    guide.window()->show();
    EXPECT_EQ(accessibilityProblems(guide.window()).join(u'\n').toStdString(), "") << rawValue(step).toStdString();
    for (const bool dark : {false, true}) {
      forceAppearance(guide.window(), Appearance{dark, false});
      guide.window()->update();
      QCoreApplication::processEvents();
      const QImage shot = guide.window()->grab().toImage();
      EXPECT_EQ(shot.size(), QSize(960, 680) * shot.devicePixelRatio());
      EXPECT_TRUE(shot.save(testing::picturePath(
          QStringLiteral("onboarding-%1-%2.png").arg(rawValue(step), dark ? QStringLiteral("dark") : QStringLiteral("light")))));
    }
  }
}

}  // namespace
}  // namespace pictavo
