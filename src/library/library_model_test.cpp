#include "library/library_model.h"

#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace pictavo {
namespace {

using LVC = LibraryViewController;

class LibraryModelTest : public ::testing::Test {
 protected:
  LibraryModelTest() {
    index = CaptureIndex::create(store, [this]() -> CaptureIndex::LoadResult {
      if (failLoad) return std::unexpected(StoreError(CaptureError::folderUnavailable(QStringLiteral("/gone"))));
      return history;
    });
  }

  CaptureEntry add(const QString& title, int hoursAgo, std::optional<CaptureKind> kind = CaptureKind::area) {
    CaptureEntry e;
    e.id = QUuid::createUuid();
    e.title = title;
    e.kind = kind;
    e.recognizedText = title;
    e.createdAt = now.addSecs(-3600 * hoursAgo);
    history.push_back(e);
    sortIntoHistoryOrder(history);
    return e;
  }

  std::unique_ptr<LibraryModel> makeModel() {
    auto model = std::make_unique<LibraryModel>(index, settings, [this] { return pins; }, [this] { return now; });
    model->hooks.reloadViews = [this] { ++viewReloads; };
    return model;
  }

  void load() {
    index->reload();
    index->entries();
    ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded() || index->loadError(); }));
  }

  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  std::shared_ptr<CaptureIndex> index;
  CaptureIndex::Entries history;
  bool failLoad = false;
  std::set<QUuid> pins;
  QDateTime now{QDate(2026, 5, 6), QTime(15, 0), Qt::LocalTime};
  int viewReloads = 0;
};

std::vector<QString> shownTitles(const std::vector<const CaptureEntry*>& entries) {
  std::vector<QString> result;
  for (const CaptureEntry* e : entries) result.push_back(e->title);
  return result;
}

TEST_F(LibraryModelTest, TheCacheIsRebuiltOnlyForVersionSortAndDay) {
  add("a", 1);
  add("b", 30);
  load();
  auto model = makeModel();
  model->restartReload();
  EXPECT_EQ(model->cacheBuilds(), 1);
  EXPECT_EQ(model->sections().size(), 2u);
  EXPECT_EQ(model->rows().size(), 4u);

  struct Step {
    const char* name;
    std::function<void()> change;
    int builds;
  };
  const std::vector<Step> steps{
      {"filter", [&] { model->setFilter(LVC::Filter::window); }, 1},
      {"range", [&] { model->setRange(LVC::Range::today); }, 1},
      {"query", [&] { model->search(QStringLiteral("  a ")); }, 1},
      {"pins", [&] { pins = {history[0].id}; model->restartReload(); }, 1},
      {"same sort", [&] { model->setSort(LVC::Sort::newest); }, 1},
      {"sort", [&] { model->setSort(LVC::Sort::name); }, 2},
      {"next day", [&] { now = now.addDays(1); model->restartReload(); }, 3},
      {"index version", [&] { load(); model->restartReload(); }, 4},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(model->cacheBuilds(), step.builds) << step.name;
  }
  EXPECT_EQ(model->sections().size(), 0u);  // window filter, today, query "a": nothing
}

TEST_F(LibraryModelTest, AnUnchangedReloadKeepsTheViewsButAPinChangeReloadsThem) {
  const auto older = add("older", 2);
  add("newer", 1);
  load();
  auto model = makeModel();
  model->restartReload();
  EXPECT_EQ(model->selectedIDs(), std::vector<QUuid>{history[0].id});  // the first capture gets selected
  model->select({older.id});
  const int before = viewReloads;
  model->restartReload();
  EXPECT_EQ(viewReloads, before);
  EXPECT_EQ(model->selectedIDs(), std::vector<QUuid>{older.id});
  pins = {older.id};
  model->restartReload();
  EXPECT_EQ(viewReloads, before + 1);
  EXPECT_EQ(model->selectedIDs(), std::vector<QUuid>{older.id});
}

TEST_F(LibraryModelTest, TheSelectionFollowsReloadsAndSelectingMode) {
  const auto first = add("first", 1);
  const auto second = add("second", 2);
  const auto third = add("third", 3);
  load();
  auto model = makeModel();
  model->restartReload();
  model->select({second.id});
  history.erase(history.begin() + 1);  // the selected capture is deleted
  load();
  model->restartReload();
  EXPECT_EQ(model->selectedIDs(), std::vector<QUuid>{first.id});

  model->setSelecting(true);
  EXPECT_TRUE(model->selectedIDs().empty());
  model->select({third.id});
  history.erase(history.begin() + 1);
  load();
  model->restartReload();
  EXPECT_TRUE(model->selectedIDs().empty());
  model->setSelecting(false);
  EXPECT_EQ(model->selectedIDs(), std::vector<QUuid>{first.id});
}

TEST_F(LibraryModelTest, SelectAllTogglesOverWhatIsShown) {
  auto model = makeModel();
  int changes = 0;
  model->hooks.selectionChanged = [&] { ++changes; };
  load();
  model->restartReload();
  model->toggleSelectAll();  // nothing shown: selecting all selects nothing
  EXPECT_TRUE(model->selectedIDs().empty());
  EXPECT_FALSE(model->isAllSelected());

  const auto shot = add("shot", 1);
  const auto hidden = add("hidden", 2, CaptureKind::window);
  const auto movie = add("movie", 3, CaptureKind::recording);
  load();
  model->setFilter(LVC::Filter::all);
  model->select({shot.id});
  model->toggleSelectAll();
  EXPECT_EQ(model->selectedIDs(), (std::vector<QUuid>{shot.id, hidden.id, movie.id}));
  model->setFilter(LVC::Filter::recordings);
  model->select({movie.id});
  EXPECT_TRUE(model->isAllSelected());  // the hidden captures do not count
  model->toggleSelectAll();
  EXPECT_TRUE(model->selectedIDs().empty());
  EXPECT_GE(changes, 4);
}

TEST_F(LibraryModelTest, HeaderRowsAreNeverSelected) {
  const auto today = add("today", 1);
  const auto yesterday = add("yesterday", 26);
  load();
  auto model = makeModel();
  model->restartReload();
  ASSERT_EQ(model->rows().size(), 4u);
  EXPECT_FALSE(model->isSelectableRow(0));
  model->proposeRows({0, 1, 2, 3});
  EXPECT_EQ(model->selectedIDs(), (std::vector<QUuid>{today.id, yesterday.id}));
  model->proposeRows({2});  // a header alone keeps the selection
  EXPECT_EQ(model->selectedIDs().size(), 2u);
  model->proposeRows({});
  EXPECT_TRUE(model->selectedIDs().empty());
}

TEST_F(LibraryModelTest, StaleSearchAnswersAreDropped) {
  add("alpha", 1);
  add("beta", 2);
  add("alphabet", 3);
  load();
  auto model = makeModel();
  model->restartReload();
  model->searchTextChanged(QStringLiteral("alpha"));
  model->searchTextChanged(QStringLiteral(" beta"));
  ASSERT_TRUE(processEventsUntil([&] { return model->visibleCount() == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(shownTitles(model->sections().front().entries), std::vector<QString>{"beta"});

  // An answer that arrives after the index moved on is not shown.
  model->searchTextChanged(QStringLiteral("alpha"));
  index->reload();
  processEventsUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(model->visibleCount(), 1);
}

TEST_F(LibraryModelTest, SearchResultsKeepTheSortOrder) {
  add("Shot 10", 1);
  add("Shot 2", 2);
  add("other", 3);
  load();
  settings.set(UserDefaults::Value{QStringLiteral("name")}, QStringLiteral("Library.Sort"), false);
  auto model = makeModel();
  model->search(QStringLiteral("shot"));
  ASSERT_EQ(model->sections().size(), 1u);
  EXPECT_TRUE(model->sections()[0].title.isEmpty());
  EXPECT_EQ(shownTitles(model->sections()[0].entries), (std::vector<QString>{"Shot 2", "Shot 10"}));
  // With an empty query and no narrowing, passed-in results are ignored.
  model->search(QString());
  model->reload(CaptureIndex::Match{index->snapshot(), std::make_shared<const CaptureIndex::Positions>(1, 0)});
  EXPECT_EQ(model->visibleCount(), 3);
}

TEST_F(LibraryModelTest, ChoicesAreStoredUnderTheirKeysWithoutNotice) {
  add("a", 1);
  load();
  auto model = makeModel();
  model->setFilter(LVC::Filter::qr);
  model->setSort(LVC::Sort::duration);
  model->setViewMode(LVC::ViewMode::list);
  model->setRange(LVC::Range::week);
  EXPECT_EQ(defaults.value(QStringLiteral("Orbeni.Library.Filter")), UserDefaults::Value{QStringLiteral("qr")});
  EXPECT_EQ(defaults.value(QStringLiteral("Orbeni.Library.Sort")), UserDefaults::Value{QStringLiteral("duration")});
  EXPECT_EQ(defaults.value(QStringLiteral("Orbeni.Library.ViewMode")), UserDefaults::Value{QStringLiteral("list")});
  auto reopened = makeModel();
  EXPECT_EQ(reopened->filter(), LVC::Filter::qr);
  EXPECT_EQ(reopened->sort(), LVC::Sort::duration);
  EXPECT_EQ(reopened->viewMode(), LVC::ViewMode::list);
  EXPECT_EQ(reopened->range(), LVC::Range::anyTime);

  const int before = viewReloads;
  EXPECT_FALSE(model->setSort(LVC::Sort::duration));
  EXPECT_EQ(viewReloads, before);
}

TEST_F(LibraryModelTest, TheEmptyStateFollowsLoadingErrorsAndMatches) {
  auto model = makeModel();
  model->restartReload();  // starts the first load
  ASSERT_TRUE(index->isLoading());
  EXPECT_EQ(model->emptyState(QString())->identifier, QStringLiteral("library.loading"));
  ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded(); }));
  model->restartReload();
  auto first = model->emptyState(QString());
  EXPECT_EQ(first->title, QStringLiteral("No captures yet"));
  EXPECT_TRUE(first->message.startsWith(QStringLiteral("Press Alt+Z to take"))) << first->message.toStdString();
  EXPECT_TRUE(model->emptyState(QStringLiteral("Shift+Ctrl+A"))->message.startsWith(QStringLiteral("Press Shift+Ctrl+A ")));

  add("alpha", 1);
  load();
  model->restartReload();
  EXPECT_FALSE(model->emptyState(QString()).has_value());
  model->setFilter(LVC::Filter::recordings);
  EXPECT_EQ(model->emptyState(QString())->message, QStringLiteral("Nothing matches these filters."));
  model->search(QStringLiteral(" zzz "));
  const auto noMatch = *model->emptyState(QString());
  EXPECT_EQ(noMatch.message, QStringLiteral("Nothing matches “zzz”. Try another word or clear the filters."));
  EXPECT_EQ(noMatch.action, LibraryEmptyState::Action::clearFilters);
  model->clearFilters();
  EXPECT_EQ(model->filter(), LVC::Filter::all);
  EXPECT_EQ(model->visibleCount(), 1);

  failLoad = true;
  load();
  model->restartReload();
  const auto failed = *model->emptyState(QString());
  EXPECT_EQ(failed.action, LibraryEmptyState::Action::retryLoadingHistory);
  EXPECT_EQ(failed.buttonTitle, QStringLiteral("Try Again"));
  failLoad = false;
  model->retryLoadingHistory();
  ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded(); }));
}

}  // namespace
}  // namespace pictavo
