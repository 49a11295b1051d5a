#include "mainwindow/main_window_controller.h"

#include "foundation/widgets/label/label.h"
#include "mainui/nav_row.h"
#include "mainui/permission_summary.h"
#include "mainwindow/main_sidebar_view.h"
#include "mainwindow/main_window_services.h"
#include "mainwindow/main_window_test_support.h"
#include "pins/pin_manager.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MainWindowFixture;

// A page that counts how often it is made and refreshed.
struct CountingPage : MainPageRefreshable {
  int* refreshes;
  QPointer<QWidget> widget = new QWidget;
  explicit CountingPage(int* r) : refreshes(r) {}
  ~CountingPage() override { delete widget; }
  QWidget* view() override { return widget; }
  void refreshPage() override { ++*refreshes; }
  void stopObserving() override {}
};

TEST(MainSidebarViewTest, CountsShowAsDigitsAndNothingForNone) {
  struct Case {
    int count;
    std::optional<QString> text;
  };
  for (const Case& c : {Case{12, QStringLiteral("12")}, Case{1, QStringLiteral("1")}, Case{0, std::nullopt},
                        Case{-3, std::nullopt}}) {
    EXPECT_EQ(MainSidebarView::countText(c.count), c.text) << c.count;
  }
  MainSidebarView sidebar;
  sidebar.update(MainPage::pins, 12, 0, 2);
  EXPECT_EQ(sidebar.row(MainPage::library)->trailingText(), QStringLiteral("12"));
  EXPECT_EQ(sidebar.row(MainPage::tutorials)->trailingText(), std::nullopt);
  EXPECT_EQ(sidebar.row(MainPage::pins)->trailingText(), QStringLiteral("2"));
  EXPECT_EQ(sidebar.row(MainPage::home)->trailingText(), std::nullopt);
  EXPECT_TRUE(sidebar.row(MainPage::pins)->isSelected());
  EXPECT_FALSE(sidebar.row(MainPage::home)->isSelected());
}

TEST(MainWindowControllerTest, ShowingHistoryFirstMakesOnlyThatPageAndMarksItsRow) {
  MainWindowFixture fixture(0);
  MainWindowController& main = *fixture.main;
  EXPECT_TRUE(main.loadedPages().empty());
  EXPECT_EQ(main.currentView(), nullptr);
  main.show(MainPage::library);
  EXPECT_EQ(fixture.libraryMade, 1);
  EXPECT_EQ(main.loadedPages().size(), 1u);
  EXPECT_FALSE(main.hasPage(MainPage::home));
  EXPECT_TRUE(main.window()->isVisible());
  EXPECT_TRUE(main.sidebar()->row(MainPage::library)->isSelected());
  EXPECT_EQ(main.currentView(), main.library().view());
}

// A page chosen from elsewhere (the tray, a shortcut) takes the keyboard's place with it: no ring stays on the row
// of the page left.
TEST(MainWindowControllerTest, TheFocusMovesToTheRowOfThePageShown) {
  MainWindowFixture fixture(0);
  MainWindowController& main = *fixture.main;
  main.show(MainPage::home);
  QApplication::setActiveWindow(main.window());
  main.sidebar()->row(MainPage::home)->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), main.sidebar()->row(MainPage::home));
  for (const MainPage page : {MainPage::library, MainPage::pins, MainPage::home}) {
    main.show(page);
    EXPECT_EQ(QApplication::focusWidget(), main.sidebar()->row(page)) << int(page);
  }
}

TEST(MainWindowControllerTest, TheSidebarOpensSettingsAtTheSectionsItNames) {
  MainWindowFixture fixture(0);
  std::vector<QString> opened;
  MainWindowServices::shared().showSettings = [&](const QString& section) { opened.push_back(section); };
  fixture.main->sidebar()->onSettings();
  fixture.main->sidebar()->onPermissions();
  MainWindowServices::shared().showSettings = nullptr;
  EXPECT_EQ(opened, (std::vector<QString>{QStringLiteral("settings.section.general"),
                                          QStringLiteral("settings.section.permissions")}));
}

TEST(MainWindowControllerTest, APageIsMadeOnceAndRefreshedOnEverySelection) {
  MainWindowFixture fixture(0);
  int made = 0, refreshes = 0;
  MainWindowController::PageFactories pages = MainWindowController::standardPages();
  pages.tutorials = [&](MainWindowController&) {
    ++made;
    return std::make_unique<CountingPage>(&refreshes);
  };
  MainWindowController main(*fixture.store, AppSettings::shared(), fixture.folder / "T", MainPage::tutorials, pages);
  QWidget* view = main.currentView();
  main.select(MainPage::tutorials);
  EXPECT_EQ(main.currentView(), view);
  main.select(MainPage::pins);
  main.select(MainPage::tutorials);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(refreshes, 3);
  EXPECT_EQ(main.currentView(), view);
}

TEST(MainWindowControllerTest, TheHistoryRowCountsTheCachedCapturesOnceLoaded) {
  MainWindowFixture fixture(12);
  fixture.main->select(MainPage::pins);
  ASSERT_TRUE(fixture.loadHistory());
  QCoreApplication::processEvents();
  EXPECT_EQ(fixture.main->sidebar()->row(MainPage::library)->trailingText(), QStringLiteral("12"));
  EXPECT_EQ(fixture.main->sidebar()->row(MainPage::pins)->trailingText(), std::nullopt);
}

TEST(MainWindowControllerTest, PinsOnScreenAreCountedWhenTheyChange) {
  MainWindowFixture fixture(0);
  fixture.main->select(MainPage::home);
  QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::blue);
  PinManager::shared().pin(image, QSizeF(20, 10), QUuid(), QRectF(10, 10, 20, 10));
  PinManager::shared().pin(image, QSizeF(20, 10), QUuid(), QRectF(40, 10, 20, 10));
  PinManager::shared().pinsDidChange();
  EXPECT_EQ(fixture.main->sidebar()->row(MainPage::pins)->trailingText(), QStringLiteral("2"));
  PinManager::shared().closeAll();
  processEventsUntil([] { return PinManager::shared().controllers().empty(); });
  PinManager::shared().pinsDidChange();
  EXPECT_EQ(fixture.main->sidebar()->row(MainPage::pins)->trailingText(), std::nullopt);
}

TEST(MainWindowControllerTest, FindOnPagesWithoutSearchMakesNoPage) {
  MainWindowFixture fixture(0);
  fixture.main->select(MainPage::pins);
  fixture.main->performFind();
  EXPECT_EQ(fixture.libraryMade, 0);
  EXPECT_FALSE(fixture.main->hasPage(MainPage::home));
  fixture.main->select(MainPage::library);
  fixture.main->performFind();
  EXPECT_EQ(fixture.focusCount, 1);
}

TEST(MainWindowControllerTest, ClosingHidesTheWindowAndKeepsItsPagesAndFrame) {
  MainWindowFixture fixture(0);
  MainWindowController& main = *fixture.main;
  main.show(MainPage::home);
  main.window()->setGeometry(120, 90, 900, 640);
  const QRect frame = main.window()->geometry();
  MainPageRefreshable* home = main.loadedPages().front();
  EXPECT_FALSE(main.window()->close());
  EXPECT_FALSE(main.window()->isVisible());
  main.show(MainPage::home);
  EXPECT_EQ(main.loadedPages().front(), home);
  EXPECT_EQ(main.window()->geometry(), frame);

  // The next launch's window comes back where this one was.
  MainWindowController again(*fixture.store, AppSettings::shared(), fixture.folder / "T");
  EXPECT_EQ(again.window()->geometry(), frame);
}

TEST(MainWindowControllerTest, TheWindowStartsAtItsDefaultSizeAndCannotShrinkBelowItsMinimum) {
  MainWindowFixture fixture(0);
  MainWindow* window = fixture.main->window();
  EXPECT_EQ(window->size(), QSize(1080, 700));
  EXPECT_EQ(window->minimumSize(), QSize(860, 580));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Pictavo"));
}

TEST(MainWindowControllerTest, ThePermissionSummaryFollowsTheGrants) {
  MainUI::PermissionSummary::System saved = MainUI::PermissionSummary::system();
  bool eventControl = false;
  MainUI::PermissionSummary::System system;
  system.screenRecordingGranted = [] { return true; };
  system.eventControlGranted = [&] { return eventControl; };
  MainUI::PermissionSummary::setSystem(system);
  MainWindowFixture fixture(0);
  fixture.main->select(MainPage::home);
  MainUI::PermissionSummary* box = fixture.main->sidebar()->permissionBox();
  EXPECT_EQ(box->title()->text(), QStringLiteral("Ready to capture"));
  EXPECT_EQ(box->detail()->text(), QStringLiteral("Accessibility off"));
  eventControl = true;
  NotificationCenter::defaultCenter().post(QStringLiteral("Orbeni.PermissionsChanged"));
  EXPECT_EQ(box->detail()->text(), QStringLiteral("All permissions granted"));
  MainUI::PermissionSummary::setSystem(saved);
}

}  // namespace
}  // namespace pictavo
