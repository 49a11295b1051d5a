#include "mainwindow/tutorials_view_controller.h"

#include "foundation/presentation/capture_ui.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "mainwindow/main_window_test_support.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <sys/stat.h>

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
  ASSERT_TRUE(processEventsUntil([&] { return fixture.main->tutorialsLoaded(); }));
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
  auto& page = static_cast<TutorialsViewController&>(fixture.main->pageController(MainPage::tutorials));
  EXPECT_TRUE(page.emptyHolder()->isHidden()) << "no empty state before the list is read";
  ASSERT_TRUE(processEventsUntil([&] { return page.summaries().size() == 5u; }));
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

TEST(TutorialsViewControllerTest, AScreenReaderDeletesAGuideFromItsCardAfterTheQuestion) {
  MainWindowServices saved = MainWindowServices::shared();
  const MainWindowServices::Tutorial guide{QUuid::createUuid(), QStringLiteral("Printer"), 3,
                                           QDateTime::currentDateTime(), QDateTime::currentDateTime(), {}};
  MainWindowServices::shared().tutorialSummaries = [&](const std::filesystem::path&) {
    return std::vector<MainWindowServices::Tutorial>{guide};
  };
  std::vector<QUuid> deleted;
  MainWindowServices::shared().deleteTutorial = [&](const std::filesystem::path&, const QUuid& id) {
    deleted.push_back(id);
  };
  QStringList asked;
  CaptureUI::setPresenter({.confirm = [&](const QString& title, const QString&, const QString&, const QString&) {
    asked << title;
    return true;
  }});
  MainWindowFixture fixture(0);
  fixture.main->show(MainPage::tutorials);
  auto& page = static_cast<TutorialsViewController&>(fixture.main->pageController(MainPage::tutorials));
  ASSERT_TRUE(processEventsUntil([&] { return page.summaries().size() == 1u; }));
  auto* card = firstSubview<QWidget>(page.view(), QStringLiteral("tutorials.row.") + json::uuidString(guide.id));
  ASSERT_NE(card, nullptr);
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(card)->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Delete Tutorial"))) << actions->actionNames().join(u',').toStdString();
  actions->doAction(QStringLiteral("Delete Tutorial"));
  // Answered at once; the question comes on the next turn.
  EXPECT_TRUE(asked.isEmpty());
  ASSERT_TRUE(processEventsUntil([&] { return !asked.isEmpty(); }));
  EXPECT_EQ(asked, QStringList{QStringLiteral("Delete “Printer”?")});
  EXPECT_EQ(deleted, std::vector<QUuid>{guide.id});
  CaptureUI::setPresenter({});
  MainWindowServices::shared() = saved;
}

}  // namespace
}  // namespace pictavo

namespace pictavo {
namespace {

TEST(TutorialsViewControllerTest, ThumbnailsArriveFromDiskAndOversizedFilesAreNotRead) {
  const std::filesystem::path folder = std::filesystem::path(QDir::tempPath().toStdString()) / "Thumbs";
  std::filesystem::create_directories(folder);
  QImage picture(64, 40, QImage::Format_RGB32);
  picture.fill(Qt::magenta);
  ASSERT_TRUE(picture.save(QString::fromStdString((folder / "small.png").string())));
  {
    // A valid picture padded past the limit: the size alone keeps it out.
    QFile big(QString::fromStdString((folder / "big.png").string()));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    QFile small(QString::fromStdString((folder / "small.png").string()));
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    big.write(small.readAll());
    big.write(QByteArray(TutorialsViewController::thumbnailByteLimit, '\0'));
  }
  // A FIFO where a thumbnail should be: no writer ever comes.
  std::filesystem::remove(folder / "fifo.png");
  ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
  MainWindowServices saved = MainWindowServices::shared();
  const QDateTime now = QDateTime::currentDateTime();
  std::vector<MainWindowServices::Tutorial> guides{{QUuid::createUuid(), QStringLiteral("Small"), 2, now, now, folder / "small.png"},
                                                   {QUuid::createUuid(), QStringLiteral("Big"), 2, now, now, folder / "big.png"},
                                                   {QUuid::createUuid(), QStringLiteral("Pipe"), 2, now, now, folder / "fifo.png"}};
  MainWindowServices::shared().tutorialSummaries = [&](const std::filesystem::path&) { return guides; };
  MainWindowFixture fixture(0);
  fixture.main->window()->resize(1236, 700);
  fixture.main->show(MainPage::tutorials);
  auto& page = static_cast<TutorialsViewController&>(fixture.main->pageController(MainPage::tutorials));
  ASSERT_TRUE(processEventsUntil([&] { return page.summaries().size() == 3u; }));
  auto thumbnailOf = [&](const QUuid& id) {
    QWidget* card = page.list()->findChild<QWidget*>(QStringLiteral("tutorials.row.") + id.toString(QUuid::WithoutBraces).toUpper());
    return card ? card->findChild<ThumbnailView*>() : nullptr;
  };
  ASSERT_NE(thumbnailOf(guides[0].id), nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return !thumbnailOf(guides[0].id)->image().isNull(); }));
  EXPECT_EQ(thumbnailOf(guides[0].id)->image().pixelColor(3, 3), QColor(Qt::magenta));
  // Every read ends, the FIFO's too, and neither the oversized file nor the FIFO shows anything.
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(20'000)) << "a thumbnail read never returned";
  QCoreApplication::processEvents();
  EXPECT_TRUE(thumbnailOf(guides[1].id)->image().isNull());
  EXPECT_TRUE(thumbnailOf(guides[2].id)->image().isNull());
  MainWindowServices::shared() = saved;
}

}  // namespace
}  // namespace pictavo
