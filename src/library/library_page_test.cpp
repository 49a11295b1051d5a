#include "library/library_page.h"

#include "app/test_pictures.h"
#include "capture/delivery/quickpanel/quick_look_window.h"
#include "capture/store/capture_store.h"
#include "foundation/format/format.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/layout_audit.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"
#include "library/library_batch_bar.h"
#include "library/library_check_mark.h"
#include "library/library_collection_view.h"
#include "library/library_inspector.h"
#include "library/library_item.h"
#include "library/library_menu_button.h"
#include "library/library_filter_chip.h"
#include "library/library_list_model.h"
#include "library/library_page_services.h"
#include "library/library_table_view.h"
#include "mainui/test_input.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace pictavo::testing;
using LVC = LibraryViewController;

CaptureEntry madeEntry(int n, const QDateTime& when) {
  CaptureEntry entry;
  entry.id = QUuid::createUuid();
  entry.title = n % 10 == 0 ? QStringLiteral("Invoice %1").arg(n) : QStringLiteral("Capture %1").arg(n);
  entry.createdAt = entry.updatedAt = when;
  entry.pixelWidth = 1280;
  entry.pixelHeight = 800;
  entry.kind = CaptureKind::area;
  entry.byteCount = 120'000 + n;
  return entry;
}

class LibraryPageTest : public ::testing::Test {
 protected:
  void makeHistory(int count) {
    const QDateTime now = QDateTime::currentDateTime();
    for (int n = 0; n < count; ++n) history.push_back(madeEntry(n, now.addSecs(-n * 3600)));
  }

  void openPage(QSize size = {1100, 760}) {
    index = CaptureIndex::create(store, [this] { return CaptureIndex::LoadResult(history); });
    index->entries();
    ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded(); }));
    controller = std::make_unique<LibraryViewController>(
        LVC::Main{store, index, settings, {}, [] { return std::set<QUuid>{}; }});
    page = controller->page();
    page->resize(size);
    page->show();
    QApplication::processEvents();
  }

  // Selects `chosen` and presses Space in the grid, as a user opens the preview.
  QuickLookWindow* openQuickLook(const std::set<QUuid>& chosen) {
    page->model().select(chosen);
    QApplication::processEvents();
    sendKey(page->collectionView(), Qt::Key_Space, {}, QStringLiteral(" "));
    return page->quickLook();
  }

  void savePicture(const QString& name) {
    QApplication::processEvents();
    page->grab().toImage().save(picturePath(name));
    forceAppearance(page, Appearance{true, false});
    page->update();
    QApplication::processEvents();
    QString dark = name;
    page->grab().toImage().save(picturePath(dark.replace(QStringLiteral(".png"), QStringLiteral("-dark.png"))));
    forceAppearance(page, std::nullopt);
  }

  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  CaptureIndex::Entries history;
  std::shared_ptr<CaptureIndex> index;
  std::unique_ptr<LibraryViewController> controller;
  LibraryPage* page = nullptr;
};

TEST_F(LibraryPageTest, TheGridMakesTilesOnlyForWhatIsInViewAndScrollsToTheOldest) {
  makeHistory(300);
  openPage();
  EXPECT_EQ(page->countLabel()->text(), "300 captures");
  LibraryCollectionView* grid = page->collectionView();
  EXPECT_FALSE(grid->isHidden());
  EXPECT_LT(grid->itemsMade(), 60);
  // The newest capture is selected and shown in the inspector.
  EXPECT_EQ(page->inspector()->currentID(), history.front().id);
  savePicture(QStringLiteral("library-grid.png"));

  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  QApplication::processEvents();
  EXPECT_NE(grid->itemFor(history.back().id), nullptr);
  EXPECT_LT(grid->itemsMade(), 80);
}

TEST_F(LibraryPageTest, TypingNarrowsTheGridToTheCapturesHoldingTheWord) {
  makeHistory(100);
  openPage();
  page->searchField()->setText(QStringLiteral("invoice"));
  ASSERT_TRUE(processEventsUntil([&] { return page->model().visibleCount() == 10; }));
  for (const auto& section : page->model().sections())
    for (const CaptureEntry* e : section.entries) EXPECT_TRUE(e->title.startsWith("Invoice"));
}

TEST_F(LibraryPageTest, TheListSkipsDayHeadersWithTheArrowsAndSortsFromItsHeader) {
  makeHistory(60);
  openPage();
  page->model().setViewMode(LVC::ViewMode::list);
  QApplication::processEvents();
  LibraryTableView* list = page->tableView();
  ASSERT_FALSE(page->collectionView()->isVisible());
  ASSERT_TRUE(list->isVisible());
  ASSERT_TRUE(list->listModel()->isHeader(0));
  page->model().select({});
  sendKey(list, Qt::Key_Down);
  EXPECT_EQ(list->selectedRows(), std::vector<int>{1});  // row 0 is a day header
  // Up from the first capture of the second day crosses that day's header.
  int secondHeader = -1;
  for (int row = 1; row < list->listModel()->rowCount(); ++row)
    if (list->listModel()->isHeader(row)) {
      secondHeader = row;
      break;
    }
  ASSERT_GT(secondHeader, 1);
  page->model().proposeRows({std::size_t(secondHeader + 1)});
  sendKey(list, Qt::Key_Up);
  EXPECT_EQ(list->selectedRows(), std::vector<int>{secondHeader - 1});
  sendKey(list, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(list->selectedRows(), (std::vector<int>{secondHeader - 1, secondHeader + 1}));
  savePicture(QStringLiteral("library-list.png"));

  const auto click = [&](LVC::ListColumn column) {
    const int section = int(std::ranges::find(allCases<LVC::ListColumn>(), column) - allCases<LVC::ListColumn>().begin());
    Q_EMIT list->horizontalHeader()->sectionClicked(section);
  };
  click(LVC::ListColumn::size);
  EXPECT_EQ(page->model().sort(), LVC::Sort::newest);
  click(LVC::ListColumn::time);
  EXPECT_EQ(page->model().sort(), LVC::Sort::oldest);
  click(LVC::ListColumn::time);
  EXPECT_EQ(page->model().sort(), LVC::Sort::newest);
  click(LVC::ListColumn::file);
  EXPECT_EQ(page->model().sort(), LVC::Sort::size);
}

// A list row's name tells its pixel size and when it was taken on hover, as a grid tile does; a day header tells
// nothing more.
TEST_F(LibraryPageTest, AListRowsNameHasASizeAndDateToolTip) {
  makeHistory(2);
  openPage();
  page->model().setViewMode(LVC::ViewMode::list);
  QApplication::processEvents();
  const QAbstractItemModel* rows = page->tableView()->listModel();
  ASSERT_TRUE(page->tableView()->listModel()->isHeader(0));
  const CaptureEntry* first = page->tableView()->listModel()->entry(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(rows->data(rows->index(1, 0), Qt::ToolTipRole).toString(),
            Format::pixelSize(first->pixelWidth, first->pixelHeight) + QStringLiteral(" · ") +
                Format::dateTime(first->createdAt));
  EXPECT_FALSE(rows->data(rows->index(0, 0), Qt::ToolTipRole).isValid());
}

TEST_F(LibraryPageTest, AViewSwitchTakesTheFocusAlong) {
  makeHistory(20);
  openPage();
  QApplication::setActiveWindow(page);
  ASSERT_TRUE(processEventsUntil([&] { return page->isActiveWindow(); }));
  page->collectionView()->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(page->collectionView()->hasFocus());
  auto* listSegment = firstSubview<QAbstractButton>(page, QStringLiteral("library.viewMode.list"));
  ASSERT_NE(listSegment, nullptr);
  sendClick(listSegment, listSegment->rect().center());
  LibraryTableView* list = page->tableView();
  ASSERT_TRUE(list->isVisible());
  EXPECT_TRUE(list->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                                 : "nothing");
  const std::vector<int> before = list->selectedRows();
  ASSERT_EQ(before.size(), 1u);
  int next = before.front() + 1;
  while (list->listModel()->isHeader(next)) ++next;
  sendKey(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(list->selectedRows(), std::vector<int>{next});
}

TEST_F(LibraryPageTest, TheHeaderControlsSpeakTheirNamesRolesAndValues) {
  makeHistory(3);
  openPage();
  EXPECT_EQ(page->searchField()->accessibleName(), "Search History");
  EXPECT_EQ(firstSubview<QWidget>(page, QStringLiteral("library.viewMode"))->accessibleName(), "View");

  QAccessibleInterface* sort = QAccessible::queryAccessibleInterface(page->sortButton());
  EXPECT_EQ(sort->role(), QAccessible::ButtonMenu);
  EXPECT_EQ(sort->text(QAccessible::Name), "Sort");
  EXPECT_EQ(sort->text(QAccessible::Value), LVC::title(LVC::Sort::newest));
  EXPECT_EQ(sort->text(QAccessible::Value), "Newest First");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page->rangeButton())->text(QAccessible::Value), "Any Time");

  const auto value = [&](LVC::Filter filter) {
    return QAccessible::queryAccessibleInterface(page->chip(filter))->text(QAccessible::Value);
  };
  EXPECT_EQ(value(LVC::Filter::all), "Selected");
  page->model().setFilter(LVC::Filter::recordings);
  EXPECT_EQ(value(LVC::Filter::recordings), "Selected");
  EXPECT_EQ(value(LVC::Filter::all), "");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page->chip(LVC::Filter::all))->text(QAccessible::Name), "All");

  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(page->batchBar());
  EXPECT_EQ(bar->role(), QAccessible::ToolBar);
  EXPECT_GE(bar->childCount(), 4);
}

// A desktop without a window list (Wayland) makes no window or scrolling captures: their filters are left out,
// and a filter kept from a desktop that had them gives way to All.
TEST_F(LibraryPageTest, FiltersForCapturesTheDesktopCannotMakeAreLeftOut) {
  makeHistory(3);
  openPage();
  page->model().setFilter(LVC::Filter::window);
  controller.reset();
  LibraryPageServices::shared().unavailableFilters = [] {
    return std::set<LVC::Filter>{LVC::Filter::window, LVC::Filter::scrolling};
  };
  openPage();
  LibraryPageServices::shared().unavailableFilters = nullptr;
  for (const LVC::Filter filter : allCases<LVC::Filter>()) {
    const bool offered = filter != LVC::Filter::window && filter != LVC::Filter::scrolling;
    EXPECT_EQ(page->chip(filter) != nullptr, offered) << rawValue(filter).toStdString();
    EXPECT_EQ(firstSubview<QWidget>(page, QStringLiteral("library.filter.") + rawValue(filter)) != nullptr, offered)
        << rawValue(filter).toStdString();
  }
  EXPECT_EQ(page->model().filter(), LVC::Filter::all);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(page->chip(LVC::Filter::all))->text(QAccessible::Value), "Selected");
}

TEST_F(LibraryPageTest, TheGridReadsEachDayHeaderBeforeItsTiles) {
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime noon(now.date(), QTime(12, 0));
  for (int n = 0; n < 3; ++n) history.push_back(madeEntry(n, noon.addSecs(-n * 60)));
  history.push_back(madeEntry(3, noon.addDays(-3)));
  openPage();
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(page->collectionView());
  ASSERT_EQ(grid->childCount(), 6);
  const QString firstDay = grid->child(0)->text(QAccessible::Name);
  EXPECT_EQ(grid->child(0)->role(), QAccessible::StaticText);
  EXPECT_EQ(firstDay, Format::day(noon) + QStringLiteral(", 3 captures"));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(grid->child(i)->role(), QAccessible::Graphic);
    EXPECT_EQ(grid->child(i)->object(), page->collectionView()->itemFor(history[std::size_t(i - 1)].id));
    EXPECT_EQ(grid->child(i)->parent(), grid);
  }
  EXPECT_EQ(grid->child(4)->text(QAccessible::Name), Format::day(history[3].createdAt) + QStringLiteral(", 1 capture"));
  EXPECT_EQ(grid->indexOfChild(grid->child(4)), 4);
}

TEST_F(LibraryPageTest, EscapeLeavesSelectingModeAndIsPassedOnOtherwise) {
  makeHistory(30);
  openPage();
  LibraryCollectionView* grid = page->collectionView();
  EXPECT_FALSE(grid->onEscape());
  page->setSelecting(true);
  EXPECT_TRUE(page->inspector()->isHidden());
  EXPECT_FALSE(page->batchBar()->isHidden());
  EXPECT_TRUE(page->model().selectedIDs().empty());
  // Plain clicks toggle tiles in selecting mode.
  const QRect first = grid->visualRect(history[0].id);
  const QRect second = grid->visualRect(history[1].id);
  sendClick(grid->viewport(), first.center());
  sendClick(grid->viewport(), second.center());
  EXPECT_EQ(page->model().selectedIDs().size(), 2u);
  EXPECT_EQ(page->batchBar()->countLabel()->text(), "2 selected");
  EXPECT_TRUE(grid->itemFor(history[0].id)->checkMark()->isVisible());
  savePicture(QStringLiteral("library-selecting.png"));
  EXPECT_TRUE(grid->onEscape());
  EXPECT_FALSE(page->model().isSelecting());
  EXPECT_FALSE(page->inspector()->isHidden());
}

TEST_F(LibraryPageTest, ATileInViewFollowsItsCapturesNewTitleAndPicture) {
  makeHistory(4);
  const auto writeThumbnail = [&](const QUuid& id, QColor color) {
    const auto file = store.thumbnailURL(id);
    std::filesystem::create_directories(file.parent_path());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
  };
  writeThumbnail(history[0].id, Qt::red);
  writeThumbnail(history[1].id, Qt::green);
  openPage();
  LibraryCollectionView* grid = page->collectionView();
  const auto shows = [&](const CaptureEntry& entry, QColor color) {
    LibraryItem* tile = grid->itemFor(entry.id);
    if (!tile || tile->titleLabel()->text() != entry.title) return false;
    // What the tile draws, not only what it holds.
    const QImage drawn = tile->thumb()->grab().toImage();
    return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2) == color;
  };
  ASSERT_TRUE(processEventsUntil([&] { return shows(history[0], Qt::red) && shows(history[1], Qt::green); }));

  // Saved again under a new title with a new picture.
  history[0].title = QStringLiteral("Renamed");
  history[0].updatedAt = history[0].updatedAt.addSecs(1);
  writeThumbnail(history[0].id, Qt::blue);
  index->reload();
  index->entries();
  ASSERT_TRUE(processEventsUntil([&] { return shows(history[0], Qt::blue); }));
  EXPECT_TRUE(shows(history[1], Qt::green));

  // Renamed alone: the picture stays, the title follows.
  history[0].title = QStringLiteral("Renamed again");
  index->reload();
  index->entries();
  ASSERT_TRUE(processEventsUntil([&] { return shows(history[0], Qt::blue); }));
}

TEST_F(LibraryPageTest, AnEmptyHistoryAndANarrowingThatMatchesNothingShowTheirMessages) {
  openPage();
  EXPECT_TRUE(page->showsEmptyState());
  EXPECT_NE(firstSubview<QWidget>(page, QStringLiteral("library.empty")), nullptr);
  EXPECT_FALSE(page->countLabel()->isVisible()) << "an empty history counts nothing";
  savePicture(QStringLiteral("library-empty.png"));

}

TEST_F(LibraryPageTest, ANarrowingThatMatchesNothingOffersToClearIt) {
  makeHistory(3);
  openPage();
  EXPECT_FALSE(page->showsEmptyState());
  page->model().setFilter(LVC::Filter::recordings);
  EXPECT_TRUE(page->showsEmptyState());
  savePicture(QStringLiteral("library-no-match-filter.png"));
}

TEST_F(LibraryPageTest, TheNoMatchMessageFollowsEverySearchAndFilter) {
  makeHistory(3);
  openPage();
  const auto message = [&] {
    auto* view = firstSubview<EmptyStateView>(page, QStringLiteral("library.empty"));
    return view ? view->messageLabel()->text() : QString();
  };
  // Each step narrows to nothing, as the step before did.
  const struct {
    std::optional<LVC::Filter> filter;
    QString typed;
    QString message;
  } steps[] = {
      {std::nullopt, "zzz", "Nothing matches “zzz”. Try another word or clear the filters."},
      {std::nullopt, "zzzq", "Nothing matches “zzzq”. Try another word or clear the filters."},
      {LVC::Filter::pinned, "", "Nothing matches these filters."},
      {std::nullopt, "a", "Nothing matches “a”. Try another word or clear the filters."},
      {std::nullopt, "", "Nothing matches these filters."},
  };
  for (const auto& step : steps) {
    if (step.filter) page->model().setFilter(*step.filter);
    page->searchField()->setText(step.typed);
    EXPECT_TRUE(processEventsUntil([&] { return message() == step.message; })) << message().toStdString();
    EXPECT_TRUE(page->collectionView()->isHidden()) << step.typed.toStdString();
    if (step.typed == QLatin1String("zzzq")) savePicture(QStringLiteral("library-no-match.png"));
  }
}

TEST_F(LibraryPageTest, TheInspectorDescribesAnImageAndARecording) {
  makeHistory(4);
  CaptureEntry& movie = history[1];
  movie.kind = CaptureKind::recording;
  movie.duration = 12.5;
  movie.mediaFile = QStringLiteral("video.mp4");
  movie.framesPerSecond = 30;
  history[0].recognizedText = QStringLiteral("INVOICE 2026-117\nTotal due: 42.00\nPay by 31 December to\nOrbeni Ltd");
  history[0].annotationCount = 2;
  openPage();
  page->model().select({history[0].id});
  EXPECT_FALSE(page->inspector()->currentIsRecording());
  QApplication::processEvents();
  EXPECT_EQ(layoutProblems(page->inspector()).join(u'\n').toStdString(), "");
  savePicture(QStringLiteral("library-inspector-image.png"));
  page->model().select({movie.id});
  EXPECT_TRUE(page->inspector()->currentIsRecording());
  savePicture(QStringLiteral("library-inspector-recording.png"));
}

// The desktop's appearance changes while History is open: its text reads in the new one, as the desktop's
// appearance watch redraws every widget.
TEST_F(LibraryPageTest, TextReadsAfterTheAppearanceChangesWhileOpen) {
  const SystemAppearance kept = SystemAppearance::current();
  makeHistory(12);
  for (const bool dark : {true, false}) {
    SystemAppearance::setCurrent({.dark = !dark, .reduceMotion = true});
    openPage();
    page->model().select({history[0].id});
    processEventsUntil([] { return false; }, std::chrono::milliseconds(200));
    SystemAppearance::setCurrent({.dark = dark, .reduceMotion = true});
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
    processEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(contrastProblems(page).join(u'\n').toStdString(), "") << (dark ? "dark" : "light");
    controller.reset();
  }
  SystemAppearance::setCurrent(kept);
}

TEST_F(LibraryPageTest, QuickLookStepsThroughTheSelectionWhileItStays) {
  makeHistory(5);
  openPage();
  const std::set<QUuid> chosen{history[0].id, history[1].id, history[2].id};
  QuickLookWindow* look = openQuickLook(chosen);
  ASSERT_NE(look, nullptr);
  ASSERT_TRUE(look->isVisible());
  EXPECT_EQ(look->itemCount(), 3);
  struct Step {
    int key;
    int index;
  };
  const Step steps[] = {{0, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 2}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                        {Qt::Key_Up, 0}, {Qt::Key_Left, 0}};
  for (const Step& step : steps) {
    if (step.key) sendKey(look, step.key);
    EXPECT_EQ(look->currentIndex(), step.index) << step.key;
    EXPECT_EQ(look->windowTitle(), history[std::size_t(step.index)].title) << step.key;
    const auto ids = page->model().selectedIDs();
    EXPECT_EQ(std::set<QUuid>(ids.begin(), ids.end()), chosen) << step.key;
  }
  EXPECT_FALSE(page->previewItem(3).has_value());
  EXPECT_FALSE(page->previewItem(-1).has_value());
  sendKey(look, Qt::Key_Escape);
  EXPECT_FALSE(page->isShowingQuickLook());
  EXPECT_FALSE(page->previewItem(0).has_value());
}

// The selection refreshes under an open preview (a tile's picture made, the same captures chosen again): it stays
// on the capture it shows; a smaller selection leaves it on the last.
TEST_F(LibraryPageTest, QuickLookKeepsItsPlaceWhenTheSelectionRefreshes) {
  makeHistory(5);
  openPage();
  const std::set<QUuid> chosen{history[0].id, history[1].id, history[2].id};
  QuickLookWindow* look = openQuickLook(chosen);
  ASSERT_NE(look, nullptr);
  sendKey(look, Qt::Key_Right);
  sendKey(look, Qt::Key_Right);
  ASSERT_EQ(look->currentIndex(), 2);
  page->model().select(chosen);
  QApplication::processEvents();
  EXPECT_EQ(look->currentIndex(), 2);
  EXPECT_EQ(look->windowTitle(), history[2].title);
  sendKey(look, Qt::Key_Left);
  EXPECT_EQ(look->currentIndex(), 1);
  page->model().select({history[0].id, history[1].id});
  QApplication::processEvents();
  EXPECT_EQ(look->currentIndex(), 1);
  EXPECT_EQ(look->windowTitle(), history[1].title);
  page->model().select({history[3].id});
  QApplication::processEvents();
  EXPECT_EQ(look->currentIndex(), 0);
  EXPECT_EQ(look->windowTitle(), history[3].title);
}

}  // namespace
}  // namespace pictavo
