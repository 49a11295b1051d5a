#include "capture/store/capture_index.h"

#include "capture/store/store_test_support.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace pictavo {
namespace {

using namespace testsupport;

CaptureEntry entryNamed(const char* title, const char* text = "", std::int64_t minutesAgo = 0,
                        const char* app = nullptr) {
  CaptureEntry entry;
  entry.id = QUuid::createUuid();
  entry.title = QString::fromUtf8(title);
  entry.recognizedText = QString::fromUtf8(text);
  if (app) entry.sourceApp = QString::fromUtf8(app);
  entry.createdAt = entry.updatedAt =
      QDateTime::fromMSecsSinceEpoch(1'760'000'000'000, Qt::UTC).addSecs(-60 * minutesAgo);
  entry.kind = CaptureKind::area;
  return entry;
}

std::vector<QString> titles(const CaptureIndex::Entries& entries) {
  std::vector<QString> result;
  for (const CaptureEntry& entry : entries) result.push_back(entry.title);
  return result;
}

TEST(CaptureIndexFilterTest, WordsInAnyOrderCaseInsensitiveAccentSensitive) {
  const CaptureIndex::Entries entries{
      entryNamed("Quarterly Report", "revenue grew", 0, "Spreadsheet"),
      entryNamed("Café menu", "croissant", 1),
      entryNamed("Cafe receipt", "", 2),
      entryNamed("Error dialog", "Permission denied", 3, "Terminal"),
      entryNamed("Cafe\u0301 bill", "", 4),
  };
  const auto snapshot = CaptureIndex::Snapshot::make(entries);
  const struct {
    const char* query;
    std::vector<QString> found;
  } rows[] = {
      {"", {"Quarterly Report", "Café menu", "Cafe receipt", "Error dialog", "Cafe\u0301 bill"}},
      {" \t\n ", {"Quarterly Report", "Café menu", "Cafe receipt", "Error dialog", "Cafe\u0301 bill"}},
      {"report QUARTERLY", {"Quarterly Report"}},
      {"port", {"Quarterly Report"}},                    // inside a word
      {"quarterly revenue", {"Quarterly Report"}},       // title and recognised text together
      {"terminal DENIED", {"Error dialog"}},             // source app and text
      {"quarterly missing", {}},                         // every word must match
      {"cafe", {"Cafe receipt"}},                        // no accent does not find the accented word
      {"café", {"Café menu", "Cafe\u0301 bill"}},          // composed or not
      {"cafe\u0301 BILL", {"Cafe\u0301 bill"}},
      {"CAFÉ MENU", {"Café menu"}},
      {"croissant café", {"Café menu"}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(titles(CaptureIndex::filter(*snapshot, QString::fromUtf8(row.query))), row.found)
        << row.query;
}

TEST(CaptureIndexFilterTest, NarrowingThePreviousAnswerFindsWhatAFreshSearchFinds) {
  const char* words[] = {"invoice", "Invoices", "report", "ÉCOLE", "école", "terminal"};
  CaptureIndex::Entries entries;
  for (int n = 0; n < 300; ++n)
    entries.push_back(entryNamed(QStringLiteral("%1 %2").arg(QString::fromUtf8(words[n % 6])).arg(n).toUtf8().constData(),
                                 words[(n * 7) % 6], n));
  const auto snapshot = CaptureIndex::Snapshot::make(entries);
  const char* typed[] = {"i", "in", "inv", "invoice", "invoices", "invoices 1", "invoices 13", "r", "re rep",
                         "é", "éc", "éco 2", "ÉCOLE 2", "t", "te rminal"};
  std::optional<QStringList> previousWords;
  CaptureIndex::Positions previous;
  for (const char* query : typed) {
    const QStringList words = CaptureIndex::searchWords(QString::fromUtf8(query), snapshot->locale);
    const auto fresh = CaptureIndex::matching(*snapshot, words);
    if (previousWords && CaptureIndex::narrows(*previousWords, words)) {
      EXPECT_EQ(CaptureIndex::matching(*snapshot, words, &previous), fresh) << query;
    }
    previousWords = words;
    previous = fresh;
  }
  const struct {
    QStringList previous, next;
    bool narrows;
  } rows[] = {
      {{"inv"}, {"invo"}, true},   {{"invo"}, {"inv"}, false}, {{"a", "b"}, {"ab"}, true},
      {{"ab"}, {"a", "b"}, false}, {{}, {"a"}, false},         {{"a"}, {"x", "ya"}, true},
  };
  for (const auto& row : rows)
    EXPECT_EQ(CaptureIndex::narrows(row.previous, row.next), row.narrows) << row.previous.join(u',').toStdString();
}

TEST(CaptureIndexSnapshotTest, ReplacingKeepsHistoryOrderAndEveryFoldedText) {
  CaptureIndex::Entries entries;
  for (int n = 0; n < 8; ++n) entries.push_back(entryNamed(QStringLiteral("Item %1").arg(n).toUtf8().constData(), "", n / 2));
  const auto before = CaptureIndex::Snapshot::make(entries);
  CaptureEntry moved = entries[1];
  moved.title = QStringLiteral("Moved ÄRGER");
  moved.createdAt = entries[6].createdAt;  // ties with 6 and 7: after them, as a stable sort puts it
  CaptureEntry renamed = entries[4];
  renamed.title = QStringLiteral("Renamed");
  const CaptureEntry added = entryNamed("Added", "", 0);
  const QList<QUuid> changed{moved.id, entries[3].id, renamed.id, added.id};  // entries[3] was deleted
  const auto after = before->replacing(changed, {added, renamed, moved});

  CaptureIndex::Entries expected;
  for (const CaptureEntry& e : entries)
    if (!changed.contains(e.id)) expected.push_back(e);
  for (const CaptureEntry& e : {added, renamed, moved}) expected.push_back(e);
  sortIntoHistoryOrder(expected);
  EXPECT_EQ(titles(after->entries), titles(expected));
  EXPECT_EQ(after->folded, CaptureIndex::Snapshot::make(expected)->folded);
}

class CaptureIndexTest : public ::testing::Test {
 protected:
  bool emptied = (removeHistoryFolder(), true);
  CaptureStore store{historyFolder(), false};
  void TearDown() override { removeHistoryFolder(); }
  QUuid saved(const char* title, int minutesAgo) {
    CaptureDocument document = documentWith({40, 20}, {20, 10});
    document.title = QString::fromUtf8(title);
    document.createdAt = QDateTime::fromMSecsSinceEpoch(1'760'000'000'000, Qt::UTC).addSecs(-60 * minutesAgo);
    EXPECT_TRUE(writeNow(store, document));
    return document.id;
  }
  int indexChanges = 0;
  NotificationCenter::Observation counting = NotificationCenter::defaultCenter().addObserver(
      CaptureIndex::changedNotification, [this](const Notification&) { ++indexChanges; });
};

TEST_F(CaptureIndexTest, LoadsOnceThenAppliesChangesInPlace) {
  const QUuid older = saved("Older", 10);
  saved("Newer", 1);
  auto index = CaptureIndex::create(store);
  EXPECT_TRUE(index->search(QStringLiteral("older")).empty());  // before any load: empty, and it starts one
  ASSERT_TRUE(processEventsUntil([&] { return index->isLoaded(); }));
  EXPECT_EQ(titles(index->entries()), (std::vector<QString>{"Newer", "Older"}));
  EXPECT_EQ(titles(index->search(QStringLiteral("older"))), std::vector<QString>{"Older"});

  indexChanges = 0;
  const QUuid middle = saved("Middle", 5);
  store.announceSaved({middle, false});
  ASSERT_TRUE(processEventsUntil([&] { return indexChanges == 1; }));
  EXPECT_EQ(titles(index->entries()), (std::vector<QString>{"Newer", "Middle", "Older"}));
  EXPECT_EQ(titles(index->search(QStringLiteral("midd"))), std::vector<QString>{"Middle"});

  ASSERT_TRUE(store.delete_(older));
  ASSERT_TRUE(processEventsUntil([&] { return indexChanges == 2; }));
  EXPECT_EQ(titles(index->entries()), (std::vector<QString>{"Newer", "Middle"}));
  EXPECT_TRUE(index->search(QStringLiteral("older")).empty());

  NotificationCenter::defaultCenter().post(CaptureStore::changedNotification, QVariant::fromValue(&store));
  ASSERT_TRUE(processEventsUntil([&] { return indexChanges == 3; }));
  EXPECT_FALSE(index->isLoaded());  // no ids: the whole index reloads
  ASSERT_TRUE(processEventsUntil([&] { return index->entries().size() == 2; }));
}

TEST_F(CaptureIndexTest, AChangeDuringTheFirstLoadIsMergedBeforeAnyoneHears) {
  saved("First", 3);
  std::mutex lock;
  std::condition_variable wake;
  bool release = false;
  auto index = CaptureIndex::create(store, [&]() -> CaptureIndex::LoadResult {
    std::unique_lock guard(lock);
    wake.wait(guard, [&] { return release; });
    return store.allEntries();
  });
  std::optional<CaptureIndex::Listing> delivered;
  index->entries([&](const CaptureIndex::Listing& result) { delivered = result; });
  const QUuid added = saved("Added while loading", 1);
  store.announceSaved({added, false});
  QCoreApplication::processEvents();
  EXPECT_EQ(indexChanges, 0);
  {
    std::lock_guard guard(lock);
    release = true;
  }
  wake.notify_all();
  ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
  EXPECT_EQ(titles(delivered->value()->entries), (std::vector<QString>{"Added while loading", "First"}));
  EXPECT_EQ(indexChanges, 1);
}

TEST_F(CaptureIndexTest, FailedLoadsAreRetriedOnlyOnRequest) {
  int reads = 0;
  auto index = CaptureIndex::create(store, [&]() -> CaptureIndex::LoadResult {
    ++reads;
    return std::unexpected(StoreError(PosixError{EACCES, "list", historyFolder()}));
  });
  std::optional<CaptureIndex::Listing> delivered;
  index->entries([&](const CaptureIndex::Listing& result) { delivered = result; });
  ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
  EXPECT_EQ(delivered->error().posixCode(), EACCES);
  EXPECT_TRUE(index->entries().empty());
  QCoreApplication::processEvents();
  EXPECT_EQ(reads, 1);
  delivered.reset();
  index->entries([&](const CaptureIndex::Listing& result) { delivered = result; });
  ASSERT_TRUE(processEventsUntil([&] { return delivered.has_value(); }));
  EXPECT_EQ(reads, 2);
}

TEST_F(CaptureIndexTest, AsynchronousSearchAndCancellation) {
  saved("Alpha", 1);
  saved("Beta", 2);
  auto index = CaptureIndex::create(store);
  ASSERT_TRUE(processEventsUntil([&] { return index->entries().size() == 2; }));
  std::optional<CaptureIndex::Entries> found;
  index->search(QStringLiteral("BET"), [&](CaptureIndex::Entries result) { found = std::move(result); });
  bool cancelledCalled = false;
  auto cancelled = index->search(QStringLiteral("alpha"), [&](CaptureIndex::Entries) { cancelledCalled = true; });
  cancelled->cancel();
  ASSERT_TRUE(processEventsUntil([&] { return found.has_value(); }));
  EXPECT_EQ(titles(*found), std::vector<QString>{"Beta"});
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(cancelledCalled);
}

TEST_F(CaptureIndexTest, UsageIsSharedAndRecomputedAfterAChange) {
  saved("Sized", 1);
  auto index = CaptureIndex::create(store);
  std::vector<std::int64_t> answers;
  index->usage([&](std::int64_t bytes) { answers.push_back(bytes); });
  index->usage([&](std::int64_t bytes) { answers.push_back(bytes); });
  ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers[0], store.diskUsage());
  EXPECT_EQ(answers[1], answers[0]);
  index->usage([&](std::int64_t bytes) { answers.push_back(bytes); });
  EXPECT_EQ(answers.size(), 3u);  // cached: answered at once

  const QUuid second = saved("Bigger", 2);
  store.announceSaved({second, false});
  ASSERT_TRUE(processEventsUntil([&] { return indexChanges > 0 || !index->isLoaded(); }));
  QCoreApplication::processEvents();
  index->usage([&](std::int64_t bytes) { answers.push_back(bytes); });
  ASSERT_TRUE(processEventsUntil([&] { return answers.size() == 4; }));
  EXPECT_EQ(answers[3], store.diskUsage());
  EXPECT_GT(answers[3], answers[0]);
}

TEST_F(CaptureIndexTest, ALocaleChangeReloadsEverything) {
  saved("Entry", 1);
  auto index = CaptureIndex::create(store);
  ASSERT_TRUE(processEventsUntil([&] { return index->entries().size() == 1; }));
  const auto before = index->version();
  indexChanges = 0;
  QEvent change(QEvent::LocaleChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
  ASSERT_TRUE(processEventsUntil([&] { return indexChanges == 1; }));
  EXPECT_GT(index->version(), before);
  ASSERT_TRUE(processEventsUntil([&] { return index->entries().size() == 1; }));
}

}  // namespace
}  // namespace pictavo
