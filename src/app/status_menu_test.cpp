#include "app/shell_services.h"
#include "app/status_bar_controller.h"
#include "app/status_menu.h"
#include "app/test_pictures.h"
#include "capture/store/capture_index.h"
#include "platform/testing/event_loop.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QAction* item(QMenu& menu, const QString& name) {
  for (QAction* action : menu.actions())
    if (action->objectName() == name) return action;
  return nullptr;
}

QStringList texts(QMenu& menu) {
  QStringList list;
  for (QAction* action : menu.actions()) list << (action->isSeparator() && action->text().isEmpty() ? QStringLiteral("—") : action->text());
  return list;
}

CaptureEntry entry(const char* title, CaptureKind kind, QDateTime created) {
  CaptureEntry e;
  e.id = QUuid::createUuid();
  e.title = QString::fromUtf8(title);
  e.kind = kind;
  e.createdAt = created;
  e.updatedAt = created;
  return e;
}

StatusMenu::State idleState() {
  StatusMenu::State state;
  state.now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
  state.recent = std::vector<CaptureEntry>{};
  state.keys[AppAction::captureArea] = KeyCombo{6, KeyCombo::option};
  return state;
}

TEST(StatusMenuTest, ItemsFollowWhatTheApplicationIsDoing) {
  struct Case {
    const char* name;
    std::function<void(StatusMenu::State&)> change;
    QString first;
    std::vector<std::pair<const char*, bool>> enabled;  // item, enabled
  } cases[] = {
      {"idle, nothing in history", [](StatusMenu::State&) {}, "Recent captures",
       {{"menu.recentCaptures", true}, {"menu.capturePreviousArea", false}, {"menu.recordSteps", true}}},
      {"history still loading", [](StatusMenu::State& s) { s.recent.reset(); }, "Loading…", {}},
      {"no screen access", [](StatusMenu::State& s) { s.screenAccess = false; }, "Grant Screen Recording…", {}},
      {"a previous area", [](StatusMenu::State& s) { s.hasPreviousArea = true; }, "Recent captures",
       {{"menu.capturePreviousArea", true}}},
      {"step recording",
       [](StatusMenu::State& s) {
         s.activity.value = CaptureActivity::Recording{s.now, 2, false};
         s.stepControls = true;
       },
       "Pause Recording", {{"menu.recordSteps", false}}},
      {"paused step recording",
       [](StatusMenu::State& s) {
         s.activity.value = CaptureActivity::Recording{s.now, 2, true};
         s.stepControls = true;
       },
       "Resume Recording", {}},
      {"recording busy",
       [](StatusMenu::State& s) {
         s.canSelectRecording = true;
         s.recordingBusy = true;
       },
       "Recent captures", {{"menu.recordScreen", false}, {"menu.recordGIF", false}}},
      {"recording idle", [](StatusMenu::State& s) { s.canSelectRecording = true; }, "Recent captures",
       {{"menu.recordScreen", true}, {"menu.recordGIF", true}}},
      {"captures in history",
       [](StatusMenu::State& s) { s.recent = std::vector<CaptureEntry>{entry("a", CaptureKind::area, s.now)}; },
       "Recent captures", {{"menu.recentCaptures", true}}},
  };
  for (const Case& c : cases) {
    StatusMenu::State state = idleState();
    c.change(state);
    QMenu menu;
    StatusMenu::build(menu, state, {});
    EXPECT_EQ(menu.actions().front()->text(), c.first) << c.name;
    for (const auto& [name, enabled] : c.enabled) {
      QAction* action = item(menu, QString::fromUtf8(name));
      ASSERT_NE(action, nullptr) << c.name << " " << name;
      EXPECT_EQ(action->isEnabled(), enabled) << c.name << " " << name;
    }
  }
}

TEST(StatusMenuTest, OnlyRegisteredShortcutsShowTheirKeys) {
  StatusMenu::State state = idleState();  // Capture Window's shortcut is stored but was not registered
  QMenu menu;
  StatusMenu::build(menu, state, {});
  EXPECT_EQ(item(menu, QStringLiteral("menu.captureArea"))->shortcut(), QKeySequence(Qt::AltModifier | Qt::Key_Z));
  EXPECT_EQ(item(menu, QStringLiteral("menu.captureArea"))->text(), QStringLiteral("Capture Area\tAlt+Z"));
  EXPECT_TRUE(item(menu, QStringLiteral("menu.captureWindow"))->shortcut().isEmpty());
}

// On a desktop without a window list the menu offers no Window or Scrolling capture: neither would work.
TEST(StatusMenuTest, CapturesTheDesktopCannotDoAreNotOffered) {
  StatusMenu::State state = idleState();
  state.unavailable = {AppAction::captureWindow, AppAction::captureScrolling};
  QMenu menu;
  StatusMenu::build(menu, state, {});
  EXPECT_EQ(item(menu, QStringLiteral("menu.captureWindow")), nullptr);
  EXPECT_EQ(item(menu, QStringLiteral("menu.captureScrolling")), nullptr);
  EXPECT_NE(item(menu, QStringLiteral("menu.captureArea")), nullptr);
  EXPECT_NE(item(menu, QStringLiteral("menu.captureText")), nullptr);
}

TEST(StatusMenuTest, PinsAndTheLatestRecordingAppearWhenThere) {
  StatusMenu::State state = idleState();
  state.pinCount = 2;
  state.canOpenRecording = true;
  state.latestRecording = entry("", CaptureKind::recording, state.now.addSecs(-10));
  state.canRestoreRecentlyClosed = false;
  QMenu menu;
  StatusMenu::build(menu, state, {});
  const QStringList shown = texts(menu);
  EXPECT_TRUE(shown.contains(QStringLiteral("Hide All Pins")));
  EXPECT_TRUE(shown.contains(QStringLiteral("Close All Pins (2)")));
  EXPECT_FALSE(shown.contains(QStringLiteral("Unlock All Pins")));
  EXPECT_EQ(item(menu, QStringLiteral("menu.latestRecording"))->text(), QStringLiteral("Screen recording · Just now"));
  EXPECT_FALSE(item(menu, QStringLiteral("menu.restoreRecentlyClosed"))->isEnabled());

  state.pinsHidden = true;
  state.lockedPins = 1;
  state.pinCount = 3;
  state.canRestoreRecentlyClosed.reset();
  StatusMenu::build(menu, state, {});
  EXPECT_EQ(item(menu, QStringLiteral("menu.togglePins"))->text(), QStringLiteral("Show All Pins (3)"));
  EXPECT_TRUE(texts(menu).contains(QStringLiteral("Unlock All Pins")));
  EXPECT_EQ(item(menu, QStringLiteral("menu.restoreRecentlyClosed")), nullptr);  // an empty hook hides it
}

TEST(StatusMenuTest, ItemsRunTheirTargets) {
  std::vector<QString> log;
  StatusMenu::Targets targets;
  targets.perform = [&](AppAction action) { log.push_back(rawValue(action)); };
  targets.captureAfterDelay = [&](double seconds) { log.push_back(QString::number(seconds)); };
  targets.beginRecordingSelection = [&](bool gif) { log.push_back(gif ? QStringLiteral("gif") : QStringLiteral("movie")); };
  StatusMenu::State state = idleState();
  state.canSelectRecording = true;
  QMenu menu;
  StatusMenu::build(menu, state, targets);
  item(menu, QStringLiteral("menu.captureWindow"))->trigger();
  item(menu, QStringLiteral("menu.recordScreen"))->trigger();
  item(menu, QStringLiteral("menu.recordGIF"))->trigger();
  auto* delay = menu.findChild<QMenu*>(QStringLiteral("menu.captureAfterDelay"));
  ASSERT_NE(delay, nullptr);
  delay->actions()[1]->trigger();
  EXPECT_EQ(log, (std::vector<QString>{"captureWindow", "movie", "gif", "5"}));
  // Every opening builds anew; the submenus of earlier openings go.
  for (int opening = 0; opening < 3; ++opening) StatusMenu::build(menu, state, targets);
  EXPECT_EQ(menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// Opened before the history has loaded, the menu says "Loading…", and shows the history once it has, still open.
TEST(StatusMenuTest, TheLoadingRowGivesWayToTheHistoryWhileTheMenuIsOpen) {
  if (CaptureIndex::shared()->isLoaded()) GTEST_SKIP() << "an earlier test in this process loaded the history";
  StatusBarController& controller = StatusBarController::shared();
  controller.install([] {});
  QMenu* menu = controller.menu();
  const auto loading = [menu] {
    for (QAction* action : menu->actions())
      if (action->text() == QStringLiteral("Loading…")) return true;
    return false;
  };
  menu->popup(QPoint(100, 100));
  ASSERT_TRUE(loading());
  EXPECT_TRUE(processEventsUntil([&] { return !loading(); }));
  EXPECT_TRUE(menu->isVisible());
  menu->hide();
}

TEST(StatusBarFaceTest, TheIconFollowsTheActivity) {
  const QDateTime now(QDate(2026, 3, 1), QTime(12, 0, 5), Qt::UTC);
  const QDateTime started(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
  const KeyCombo optionZ{6, KeyCombo::option};
  using Face = StatusBarController::Face;
  struct Case {
    CaptureActivity activity;
    bool access;
    std::optional<KeyCombo> shortcut;
    Face face;
  } cases[] = {
      {{}, true, optionZ, {"viewfinder", false, "Pictavo — Capture Area Alt+Z", false, 0}},
      {{}, true, std::nullopt, {"viewfinder", false, "Pictavo", false, 0}},
      {{}, false, optionZ,
       {"viewfinder.trianglebadge.exclamationmark", false, "Pictavo needs screen capture permission", false, 0}},
      {{CaptureActivity::ScreenRecording{false}}, true, optionZ,
       {"stop.circle.fill", true, "Recording the screen. Click to stop.\n01:05", true, 500}},
      {{CaptureActivity::ScreenRecording{true}}, true, optionZ,
       {"pause.circle.fill", false, "Recording paused. Click to stop.\n01:05", true, 500}},
      {{CaptureActivity::Recording{started, 1, false}}, true, optionZ,
       {"record.circle.fill", true, "Recording steps\n00:05 · 1 step", false, 1000}},
      {{CaptureActivity::Recording{started, 4, true}}, true, optionZ,
       {"pause.circle.fill", false, "Recording paused\n00:05 · 4 steps", false, 0}},
      {{CaptureActivity::Scrolling{12}}, true, optionZ,
       {"arrow.down.to.line.compact", false, "Scrolling capture in progress\n12 frames", false, 0}},
  };
  for (const Case& c : cases) {
    const Face face = StatusBarController::face(c.activity, c.access, c.shortcut, 65, now);
    EXPECT_EQ(face.symbol, c.face.symbol);
    EXPECT_EQ(face.red, c.face.red) << c.face.symbol.toStdString();
    EXPECT_EQ(face.toolTip, c.face.toolTip);
    EXPECT_EQ(face.clickStops, c.face.clickStops) << c.face.symbol.toStdString();
    EXPECT_EQ(face.refreshMs, c.face.refreshMs) << c.face.toolTip.toStdString();
  }
}

// The menu button, a middle click and the second half of a double click reach the icon too; only a click stops.
TEST(StatusBarControllerTest, DuringAScreenRecordingOnlyAClickOnTheIconStopsIt) {
  int stops = 0;
  ShellServices::shared().stopRecording = [&] { ++stops; };
  StatusBarController controller;
  controller.install([] {});
  ActivityMonitor::shared().update({CaptureActivity::ScreenRecording{false}});
  ASSERT_TRUE(processEventsUntil([&] { return controller.statusItem()->contextMenu() == nullptr; }));
  for (const auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::DoubleClick})
    Q_EMIT controller.statusItem()->activated(reason);
  EXPECT_EQ(stops, 0);
  Q_EMIT controller.statusItem()->activated(QSystemTrayIcon::Trigger);
  EXPECT_EQ(stops, 1);
  ActivityMonitor::shared().update({});
  ShellServices::shared() = ShellServices{};
}

// build/test/status-menu.png: the menu idle, during a screen recording and during a step recording.
// The icon on the panels desktops draw, black and white: in every state a good part of it stands out.
TEST(StatusBarIconTest, TheIconStandsOutOnADarkAndALightPanel) {
  struct Row {
    const char* symbol;
    bool red;
  };
  const Row rows[] = {{"viewfinder", false}, {"stop.circle.fill", true}, {"pause.circle.fill", false}};
  std::vector<QImage> shots;
  for (const Row& row : rows) {
    for (const qreal ratio : {1.0, 2.0}) {
      const QImage icon = StatusBarController::trayImage(QString::fromUtf8(row.symbol), row.red, ratio);
      ASSERT_FALSE(icon.isNull()) << row.symbol;
      for (const QColor panel : {QColor(0, 0, 0), QColor(255, 255, 255)}) {
        QImage onPanel(icon.size(), QImage::Format_RGB32);
        onPanel.fill(panel);
        QPainter painter(&onPanel);
        QImage plain = icon;
        plain.setDevicePixelRatio(1);
        painter.drawImage(0, 0, plain);
        painter.end();
        int standing = 0;
        for (int y = 0; y < onPanel.height(); ++y)
          for (int x = 0; x < onPanel.width(); ++x)
            standing += std::abs(qGray(onPanel.pixel(x, y)) - qGray(panel.rgb())) >= 100;
        // A tenth of the glyph's box at least: a whole glyph, not a few edge pixels.
        EXPECT_GE(standing, onPanel.width() * onPanel.height() / 10)
            << row.symbol << " at " << ratio << " on " << panel.name().toStdString();
        if (ratio == 2.0) shots.push_back(onPanel);
      }
    }
  }
  ASSERT_TRUE(testing::sideBySide(shots).save(testing::picturePath(QStringLiteral("status-icon-on-panels.png"))));
}

TEST(StatusMenuTest, WritesAPictureOfTheMenuInThreeStates) {
  std::vector<QImage> shots;
  StatusMenu::State idle = idleState();
  idle.recent = std::vector<CaptureEntry>{entry("a", CaptureKind::area, idle.now)};
  StatusMenu::State recording = idleState();
  recording.activity.value = CaptureActivity::ScreenRecording{false};
  recording.canSelectRecording = true;
  recording.recordingBusy = true;
  StatusMenu::State steps = idleState();
  steps.activity.value = CaptureActivity::Recording{steps.now, 3, false};
  steps.stepControls = true;
  for (const StatusMenu::State& state : {idle, recording, steps}) {
    QMenu menu;
    StatusMenu::build(menu, state, {});
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    shots.push_back(menu.grab().toImage());
  }
  const QString out = testing::picturePath(QStringLiteral("status-menu.png"));
  ASSERT_TRUE(testing::sideBySide(shots).save(out));
}

}  // namespace
}  // namespace pictavo
