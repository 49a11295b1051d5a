#include "mainwindow/tutorials_view_controller.h"

#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "mainwindow/main_window_test_support.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using testsupport::MainWindowFixture;

TEST(TutorialsViewControllerTest, CardsFillAsManyColumnsAsFitAtLeast260Wide) {
  struct Case {
    double width;
    int columns;
    int cardWidth;
  };
  for (const Case& c : {Case{900, 3, 289}, Case{260, 1, 260}, Case{200, 1, 200}, Case{536, 2, 260}, Case{535, 1, 535}}) {
    EXPECT_EQ(TutorialsViewController::columnsFor(c.width), c.columns) << c.width;
    EXPECT_EQ(TutorialsViewController::cardWidth(c.width, c.columns), c.cardWidth) << c.width;
  }
}

TEST(TutorialsViewControllerTest, StepCountsSayStepOnlyForOne) {
  EXPECT_EQ(TutorialsViewController::stepCountText(1), QStringLiteral("1 step"));
  EXPECT_EQ(TutorialsViewController::stepCountText(0), QStringLiteral("0 steps"));
  EXPECT_EQ(TutorialsViewController::stepCountText(12), QStringLiteral("12 steps"));
}

TEST(TutorialsViewControllerTest, WithoutGuidesThePageShowsTheEmptyStateAndNoList) {
  MainWindowFixture fixture(0);
  fixture.main->show(MainPage::tutorials);
  auto& page = static_cast<TutorialsViewController&>(fixture.main->pageController(MainPage::tutorials));
  EXPECT_FALSE(page.emptyHolder()->isHidden());
  EXPECT_TRUE(page.listTitle()->isHidden());
  EXPECT_NE(firstSubview<QWidget>(page.view(), QStringLiteral("tutorials.empty")), nullptr);
  EXPECT_NE(firstSubview<QWidget>(page.view(), QStringLiteral("tutorials.howItWorks")), nullptr);
}

TEST(TutorialsViewControllerTest, GuidesFillRowsAndTheShortcutFillsTheFirstStep) {
  MainWindowServices saved = MainWindowServices::shared();
  std::vector<MainWindowServices::Tutorial> guides;
  for (int i = 0; i < 5; ++i) {
    guides.push_back({QUuid::createUuid(), QStringLiteral("Guide %1").arg(i), i, QDateTime::currentDateTime().addDays(-2),
                      QDateTime::currentDateTime().addSecs(-60 * i), {}});
  }
  MainWindowServices::shared().tutorialSummaries = [&](const std::filesystem::path&) { return guides; };
  MainWindowFixture fixture(0);
  fixture.main->window()->resize(1236, 700);  // a list area of 900 points
  fixture.main->show(MainPage::tutorials);
  QCoreApplication::processEvents();
  auto& page = static_cast<TutorialsViewController&>(fixture.main->pageController(MainPage::tutorials));
  EXPECT_EQ(page.summaries().size(), 5u);
  EXPECT_TRUE(page.emptyHolder()->isHidden());
  EXPECT_EQ(fixture.main->sidebar()->findChild<QWidget*>(QStringLiteral("main.sidebar.tutorials"))->accessibleName(),
            QStringLiteral("Tutorials, 5"));
  const QList<QWidget*> cells = page.list()->findChildren<QWidget*>(QStringLiteral("tutorials.cell"));
  ASSERT_EQ(cells.size(), (5 + page.columns() - 1) / page.columns());

  AppSettings::shared().setShortcut(std::optional<KeyCombo>(), AppAction::recordSteps, false);
  page.updateShortcut();
  EXPECT_EQ(page.firstStepDetail()->text(), QStringLiteral("Use the button above"));
  MainWindowServices::shared() = saved;
}

}  // namespace
}  // namespace pictavo
