#include "settings/settings_window_controller.h"

#include "app/test_pictures.h"
#include "capture/store/capture_index.h"
#include "capture/store/capture_store.h"
#include "foundation/settings/app_settings.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainui/test_input.h"
#include "platform/notifications/notification_center.h"
#include "platform/paths/app_paths.h"
#include "platform/testing/event_loop.h"
#include "settings/fake_hot_keys.h"
#include "settings/settings_section_row.h"
#include "settings/settings_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

using S = SettingsSection;

class SettingsWindowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { controller = std::make_unique<SettingsWindowController>(AppSettings::shared(), hotKeys, store); }
  // Pages replaced by a rebuild wait for a deferred delete and read the hot keys: they go before the hot keys do.
  void TearDown() override {
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void post(const QString& name) { NotificationCenter::defaultCenter().post(name); }

  FakeHotKeys hotKeys;
  CaptureStore store{AppPaths::configFolder() / "history"};
  std::unique_ptr<SettingsWindowController> controller;
};

TEST_F(SettingsWindowControllerTest, ItStartsOnGeneralWithThatPageBuiltAndCached) {
  EXPECT_EQ(controller->section(), S::general);
  ASSERT_NE(controller->page(), nullptr);
  EXPECT_EQ(controller->page()->objectName(), QStringLiteral("settings.page.general"));
  EXPECT_TRUE(controller->isCached(S::general));
  EXPECT_TRUE(controller->row(S::general)->isSelected());
}

TEST_F(SettingsWindowControllerTest, ShowingASectionBuildsItAfreshAndSelectsOnlyItsRow) {
  controller->select(S::capture);
  QWidget* cached = controller->page();
  controller->select(S::general);
  controller->select(S::capture);
  EXPECT_EQ(controller->page(), cached);  // from the cache
  controller->show(S::capture);
  EXPECT_NE(controller->page(), cached);
  EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Capture"));
  for (const S section : allCases<S>()) EXPECT_EQ(controller->row(section)->isSelected(), section == S::capture);
}

TEST_F(SettingsWindowControllerTest, EachAnnouncementDropsTheCachedPagesItConcerns) {
  struct Case {
    const char* name;
    QString notification;
    bool generalStays;
    bool historyStays;
  };
  const Case cases[] = {
      {"a setting changed", AppSettings::didChangeNotification(), false, false},
      {"shortcuts changed", HotKeys::shortcutsChangedNotification, false, false},
      {"permissions changed", QStringLiteral("Orbeni.PermissionsChanged"), false, false},
      {"the history changed", CaptureIndex::changedNotification, true, false},
      {"the updater changed", QStringLiteral("Orbeni.UpdaterStateChanged"), true, true},
  };
  for (const Case& c : cases) {
    controller->select(S::history);
    controller->select(S::general);
    ASSERT_TRUE(controller->isCached(S::history) && controller->isCached(S::general)) << c.name;
    post(c.notification);
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->isCached(S::general), c.generalStays) << c.name;
    EXPECT_EQ(controller->isCached(S::history), c.historyStays) << c.name;
  }
}

TEST_F(SettingsWindowControllerTest, AnUnknownSectionOpensGeneral) {
  controller->select(S::automation);
  controller->show(QStringLiteral("general"));
  EXPECT_EQ(controller->section(), S::general);
  controller->show(QStringLiteral("settings.section.permissions"));
  EXPECT_EQ(controller->section(), S::permissions);
}

TEST_F(SettingsWindowControllerTest, TheArrowsMoveTheSelectionWithoutWrapping) {
  testing::sendKey(controller->row(S::general), Qt::Key_Up);
  EXPECT_EQ(controller->section(), S::general);
  testing::sendKey(controller->row(S::general), Qt::Key_Down);
  EXPECT_EQ(controller->section(), S::capture);
  controller->select(S::automation);
  testing::sendKey(controller->row(S::automation), Qt::Key_Down);
  EXPECT_EQ(controller->section(), S::automation);
}

TEST_F(SettingsWindowControllerTest, ARecordedShortcutRebuildsTheShortcutsPageWithItsRowOnly) {
  controller->show(S::shortcuts);
  auto* area = firstSubview<QWidget>(controller->page(), QStringLiteral("settings.shortcut.captureArea"));
  ASSERT_NE(area, nullptr);
  QWidget* before = controller->page();
  hotKeys.shortcuts[AppAction::captureArea] = std::nullopt;
  post(HotKeys::shortcutsChangedNotification);
  QCoreApplication::processEvents();
  EXPECT_NE(controller->page(), before);
}

TEST_F(SettingsWindowControllerTest, TabGoesThroughTheRowsThenThePageColumnByColumn) {
  QWidget* window = controller->window();
  window->resize(1400, 700);
  window->show();
  controller->show(S::general);
  // Down from row to row, as the keyboard does: each page is built before it was ever shown.
  for (const S section : {S::general, S::capture, S::recording, S::shortcuts, S::annotation, S::history, S::sharing,
                          S::permissions})
    testing::sendKey(controller->row(section), Qt::Key_Down);
  ASSERT_EQ(controller->section(), S::automation);
  QCoreApplication::processEvents();
  ASSERT_EQ(controller->grid()->columns().size(), 2u);
  QStringList order;
  QWidget* at = controller->row(S::general);
  for (int i = 0; i < 400 && order.size() < 12; ++i, at = at->nextInFocusChain())
    if ((at->focusPolicy() & Qt::TabFocus) && at->objectName().startsWith(QStringLiteral("settings.")) &&
        !order.contains(at->objectName()))
      order << at->objectName();
  ASSERT_EQ(order.size(), 12);
  EXPECT_EQ(order[0], QStringLiteral("settings.section.general"));
  EXPECT_EQ(order[8], QStringLiteral("settings.section.automation"));
  EXPECT_EQ(order[9], QStringLiteral("settings.urlAutomation"));
  EXPECT_EQ(order[10], QStringLiteral("settings.urlAutomation.confirm"));
}

// A page chosen from elsewhere (the tray, a link) takes the keyboard's place with it: no ring stays on the row
// of the page left.
TEST_F(SettingsWindowControllerTest, TheFocusMovesToTheRowOfThePageShown) {
  QWidget* window = controller->window();
  window->show();
  controller->show(S::general);
  QApplication::setActiveWindow(window);
  controller->row(S::general)->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), controller->row(S::general));
  for (const S section : {S::shortcuts, S::history, S::general}) {
    controller->show(section);
    EXPECT_EQ(QApplication::focusWidget(), controller->row(section)) << SettingsSections::identifier(section).toStdString();
  }
}

// A shortcut just recorded rebuilds the page under the recorder: the keyboard stays on that recorder, and a row
// clicked next takes it from there.
TEST_F(SettingsWindowControllerTest, AfterRecordingAShortcutTheFocusStaysOnItsRecorder) {
  QWidget* window = controller->window();
  window->show();
  controller->show(S::shortcuts);
  QApplication::setActiveWindow(window);
  const QString name = QStringLiteral("settings.shortcut.") + rawValue(AppAction::pickColor);
  QWidget* recorder = controller->page()->findChild<QWidget*>(name);
  ASSERT_NE(recorder, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return recorder->isVisible(); }));
  testing::sendClick(recorder, recorder->rect().center());
  ASSERT_EQ(QApplication::focusWidget(), recorder);
  const auto before = hotKeys.shortcut(AppAction::pickColor);
  testing::sendKey(recorder, Qt::Key_K, Qt::AltModifier | Qt::MetaModifier);
  ASSERT_NE(hotKeys.shortcut(AppAction::pickColor), before);
  post(HotKeys::shortcutsChangedNotification);  // as the shell's shortcut manager does
  QWidget* rebuilt = nullptr;
  ASSERT_TRUE(processEventsUntil([&] {
    rebuilt = controller->page()->findChild<QWidget*>(name);
    return rebuilt && rebuilt != recorder;
  })) << "the page is built again";
  EXPECT_EQ(QApplication::focusWidget(), rebuilt);
  EXPECT_FALSE(controller->row(S::general)->hasFocus());
  testing::sendClick(controller->row(S::sharing), QPoint(20, 10));
  EXPECT_EQ(controller->section(), S::sharing);
  EXPECT_EQ(QApplication::focusWidget(), controller->row(S::sharing));
}

// The keyboard loop is closed: Tab on the page's last control comes back to the first row, Shift+Tab goes round.
TEST_F(SettingsWindowControllerTest, TabFromTheLastControlComesBackToTheFirstRow) {
  QWidget* window = controller->window();
  window->show();
  controller->show(S::general);
  QApplication::setActiveWindow(window);
  QWidget* first = controller->row(S::general);
  first->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), first);
  testing::sendKey(first, Qt::Key_Backtab, Qt::ShiftModifier);
  QWidget* last = QApplication::focusWidget();
  ASSERT_NE(last, nullptr);
  ASSERT_NE(last, first);
  EXPECT_TRUE(controller->grid()->isAncestorOf(last)) << "round to the page's last control, not "
                                                      << last->objectName().toStdString();
  testing::sendKey(last, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), first);
}

// Pictures of every page for people to look at, light and dark: no microphone answers, as on many test machines.
TEST_F(SettingsWindowControllerTest, PicturesOfEveryPage) {
  SettingsServices& services = SettingsServices::shared();
  const auto keptServices = qScopeGuard([&services, kept = services] { services = kept; });
  services.permissionTitle = [](SettingsPermission permission) {
    const char* titles[] = {"Screen Recording", "Event Control", "Microphone", "Camera", "Input Monitoring"};
    return QString::fromLatin1(titles[int(permission)]);
  };
  services.permissionStatus = [](SettingsPermission permission) {
    return PermissionStatus{permission != SettingsPermission::microphone, false, false};
  };
  QWidget* window = controller->window();
  window->resize(860, 640);
  window->show();
  for (const S section : allCases<S>()) {
    controller->show(section);
    QCoreApplication::processEvents();
    const QString name = SettingsSections::identifier(section).section(QLatin1Char('.'), -1);
    for (const bool dark : {false, true}) {
      forceAppearance(window, Appearance{dark, false});
      QCoreApplication::processEvents();
      const QImage shot = window->grab().toImage();
      EXPECT_FALSE(shot.isNull());
      ASSERT_TRUE(shot.save(testing::picturePath(QStringLiteral("settings-%1-%2.png").arg(name, dark ? u"dark" : u"light"))));
    }
    forceAppearance(window, std::nullopt);
  }
}

}  // namespace
}  // namespace pictavo
