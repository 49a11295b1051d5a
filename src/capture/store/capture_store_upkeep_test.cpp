#include "capture/store/capture_store.h"

#include "capture/store/store_test_support.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/files/file_ops.h"
#include "platform/testing/event_loop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <thread>

namespace pictavo {
namespace {

using namespace testsupport;

void putText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(FileOps::writeAtomically(file, text));
}

void age(const std::filesystem::path& path, const QDateTime& modified) {
  const timespec when{modified.toSecsSinceEpoch(), (modified.toMSecsSinceEpoch() % 1000) * 1'000'000};
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class StoreUpkeepTest : public ::testing::Test {
 protected:
  bool emptied = (removeHistoryFolder(), true);
  std::unique_ptr<CaptureStore> made = std::make_unique<CaptureStore>(historyFolder(), false);
  CaptureStore& store = *made;
  // The thumbnail steps of recordings end with the store and answer on the main thread: heard here, not by the
  // next test.
  void TearDown() override {
    made.reset();
    QCoreApplication::processEvents();
    removeHistoryFolder();
  }
  QUuid saved(QDateTime created = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000, Qt::UTC)) {
    CaptureDocument document = documentWith({40, 20}, {20, 10});
    document.createdAt = created;
    EXPECT_TRUE(writeNow(store, document));
    return document.id;
  }
  QUuid recording() {
    const QUuid id = QUuid::createUuid();
    putText(store.fileURL(id, "video.mp4"), "movie");
    EXPECT_TRUE(store.loadEntry(id));
    return id;
  }
};

TEST_F(StoreUpkeepTest, RecognisedText) {
  const QUuid id = saved();
  ChangeRecorder changes;
  EXPECT_FALSE(store.setRecognizedText(QStringLiteral("late"), 4, id, [] { return false; }).value());
  EXPECT_TRUE(changes.posts.empty());
  EXPECT_EQ(store.entry(id)->recognizedText, QString());

  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("one"), 3, id, [] { return true; }).value());
  ASSERT_TRUE(store.setRecognizedText(QStringLiteral("two"), std::nullopt, id, [] { return true; }).value());
  EXPECT_EQ(store.entry(id)->recognizedText, QStringLiteral("two"));
  EXPECT_EQ(store.entry(id)->qrCount, 3);  // an absent count keeps the stored one
  EXPECT_EQ(changes.posts.size(), 2u);
  EXPECT_FALSE(store.setRecognizedText(QStringLiteral("x"), 1, QUuid::createUuid(), [] { return true; }));
}

// Text recognition writes from its own threads; observers still hear of the change on the main thread.
TEST_F(StoreUpkeepTest, RecognisedTextWrittenOffTheMainThreadIsAnnouncedOnIt) {
  const QUuid id = saved();
  std::vector<bool> onMain;
  auto observation = NotificationCenter::defaultCenter().addObserver(
      CaptureStore::changedNotification, [&](const Notification&) { onMain.push_back(MainQueue::isMainThread()); });
  std::thread([&] { EXPECT_TRUE(store.setRecognizedText(QStringLiteral("read"), 0, id, [] { return true; })); }).join();
  EXPECT_EQ(store.entry(id)->recognizedText, QStringLiteral("read"));
  ASSERT_TRUE(processEventsUntil([&] { return !onMain.empty(); }));
  EXPECT_EQ(onMain, std::vector<bool>{true});
}

TEST_F(StoreUpkeepTest, RenamingRules) {
  const QUuid id = saved();
  ChangeRecorder changes;
  for (const char* blank : {"   ", "\n\n", " \t\n"}) EXPECT_TRUE(store.rename(id, QString::fromLatin1(blank)));
  EXPECT_TRUE(store.rename(id, QStringLiteral("Screenshot")));  // the current title
  EXPECT_TRUE(changes.posts.empty());

  ASSERT_TRUE(store.rename(id, QStringLiteral("Holiday")));
  EXPECT_EQ(store.entry(id)->title, QStringLiteral("Holiday"));
  EXPECT_EQ(store.document(id)->title, QStringLiteral("Holiday"));
  EXPECT_EQ(changes.posts, (std::vector<QList<QUuid>>{{id}}));

  // Recordings: only the entry changes; there is no project to read.
  const QUuid movie = recording();
  ASSERT_TRUE(store.rename(movie, QStringLiteral("Demo")));
  EXPECT_EQ(store.entry(movie)->title, QStringLiteral("Demo"));
  EXPECT_FALSE(std::filesystem::exists(store.fileURL(movie, CaptureFiles::project)));

  // No entry, but a readable project with another title: the project changes, no entry is made.
  std::filesystem::remove(store.fileURL(id, CaptureFiles::metadata));
  changes.posts.clear();
  ASSERT_TRUE(store.rename(id, QStringLiteral("Again")));
  EXPECT_EQ(store.document(id)->title, QStringLiteral("Again"));
  EXPECT_FALSE(std::filesystem::exists(store.fileURL(id, CaptureFiles::metadata)));
  EXPECT_EQ(changes.posts.size(), 1u);

  // An unreadable project fails before anything is written.
  putText(store.fileURL(id, CaptureFiles::project), "broken");
  EXPECT_FALSE(store.rename(id, QStringLiteral("Never")));
}

TEST_F(StoreUpkeepTest, ARenameRacingACommitNeverLosesTheSave) {
  const QUuid id = saved();
  CaptureDocument edited = store.document(id).value();
  edited.frameCount = 7;  // something only the save carries
  const auto ticket = store.nextTicket();
  // The save commits after the rename read the project and prepared its copy, before the copy goes in.
  int commits = 0;
  CaptureStore::setCrashPointForTesting([&](std::string_view step) {
    if (step == "rename.prepared" && commits++ == 0) { ASSERT_TRUE(store.performSave(edited, ticket)); }
  });
  const auto renamed = store.rename(id, QStringLiteral("Both kept"));
  CaptureStore::setCrashPointForTesting({});
  ASSERT_TRUE(renamed);
  const CaptureDocument after = store.document(id).value();
  EXPECT_EQ(after.title, QStringLiteral("Both kept"));
  EXPECT_EQ(after.frameCount, 7);
  EXPECT_EQ(store.entry(id)->title, QStringLiteral("Both kept"));
  for (const auto& folder : {store.folderURL(id), historyFolder()})
    for (const auto& child : std::filesystem::directory_iterator(folder))
      EXPECT_FALSE(child.path().filename().string().starts_with(".rename-")) << child.path();
}

TEST_F(StoreUpkeepTest, DeletingSeveral) {
  const QUuid a = saved(), b = saved();
  ChangeRecorder changes;
  ASSERT_TRUE(store.delete_(QList<QUuid>{a, a, b}));
  EXPECT_EQ(changes.posts, (std::vector<QList<QUuid>>{{a, a, b}}));
  EXPECT_TRUE(store.allEntries().value().empty());

  ASSERT_TRUE(store.delete_(QList<QUuid>{}));
  EXPECT_EQ(changes.posts.back(), QList<QUuid>{});

  const QUuid missing = QUuid::createUuid();
  EXPECT_FALSE(store.delete_(missing));
  EXPECT_EQ(changes.posts.size(), 2u);  // nothing posted for the failed single delete
  EXPECT_FALSE(store.delete_(QList<QUuid>{missing}));
  EXPECT_EQ(changes.posts.back(), QList<QUuid>{missing});
}

TEST_F(StoreUpkeepTest, LeftoverSweep) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const auto young = historyFolder() / ".pending-00000000-0000-4000-8000-000000000001";
  const auto old = historyFolder() / ".pending-00000000-0000-4000-8000-000000000002";
  const auto deleting = historyFolder() / ".deleting-00000000-0000-4000-8000-000000000003";
  for (const auto& folder : {young, old, deleting}) putText(folder / "image.png", "x");
  age(young, now.addSecs(-3600));
  age(old, now.addSecs(-3601));
  age(deleting, now.addSecs(-1));
  const QUuid item = saved();
  age(store.folderURL(item), now.addYears(-3));
  // A rename a crash cut short leaves its half-made project in the history; one still being written stays.
  const auto cutShort = historyFolder() / ".rename-00000000-0000-4000-8000-000000000004";
  const auto writing = historyFolder() / ".rename-00000000-0000-4000-8000-000000000005";
  putText(cutShort, "{}");
  putText(writing, "{}");
  age(cutShort, now.addSecs(-3601));

  std::vector<std::filesystem::path> sweptFolders;
  store.setShareCopySweep([&](const std::filesystem::path& folder, const QDateTime&) { sweptFolders.push_back(folder); });
  store.removeLeftovers(now);
  EXPECT_TRUE(std::filesystem::exists(young));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_FALSE(std::filesystem::exists(deleting));
  EXPECT_TRUE(store.entry(item));
  EXPECT_FALSE(std::filesystem::exists(cutShort));
  EXPECT_TRUE(std::filesystem::exists(writing));
  EXPECT_TRUE(store.document(item));
  EXPECT_EQ(sweptFolders, std::vector<std::filesystem::path>{historyFolder()});
}

// The sweep looks at the history's own names only: an item folder that is a link to somewhere else is not entered,
// and nothing there is removed.
TEST_F(StoreUpkeepTest, TheLeftoverSweepNeverEntersAnItemFolder) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const auto outside = historyFolder().parent_path() / "Elsewhere";
  const auto precious = outside / ".rename-x";
  putText(precious, "not the history's");
  age(precious, now.addYears(-1));
  const QUuid id = saved();
  std::filesystem::remove_all(store.folderURL(id));
  std::filesystem::create_directory_symlink(outside, store.folderURL(id));
  const auto linkedStaging = historyFolder() / ".rename-00000000-0000-4000-8000-000000000006";
  std::filesystem::create_symlink(precious, linkedStaging);
  const timespec old[2] = {{now.toSecsSinceEpoch() - 7200, 0}, {now.toSecsSinceEpoch() - 7200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, linkedStaging.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  store.removeLeftovers(now);
  EXPECT_EQ(FileOps::readFile(precious).value_or(""), "not the history's");
  EXPECT_TRUE(std::filesystem::is_symlink(store.folderURL(id)));
  EXPECT_FALSE(std::filesystem::is_symlink(linkedStaging)) << "a stale link goes itself, never what it names";
}

TEST_F(StoreUpkeepTest, AStagedRecordingLeftByACrashIsFiledNotDeleted) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  CaptureEntry staged;
  staged.id = QUuid::createUuid();
  staged.title = QStringLiteral("Meeting");
  staged.createdAt = staged.updatedAt = now.addSecs(-7200);
  staged.kind = CaptureKind::recording;
  staged.qrCount = 0;
  staged.mediaFile = QStringLiteral("video.mp4");
  const auto folder = historyFolder() / ".pending-00000000-0000-4000-8000-0000000000AA";
  putText(folder / "metadata.json", staged.encoded().value());
  putText(folder / "video.mp4", "the only copy");
  age(folder, now.addSecs(-7200));
  const auto bare = historyFolder() / ".pending-00000000-0000-4000-8000-0000000000BB";
  putText(bare / "recording.gif", "gif bytes");
  age(bare, now.addSecs(-7200));

  ChangeRecorder changes;
  store.removeLeftovers(now);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(std::filesystem::exists(bare));
  EXPECT_EQ(store.entry(staged.id)->title, QStringLiteral("Meeting"));
  const auto listed = store.allEntries().value();
  ASSERT_EQ(listed.size(), 2u);
  for (const CaptureEntry& entry : listed) EXPECT_TRUE(store.mediaURL(entry.id)) << entry.title.toStdString();
  EXPECT_EQ(changes.posts.size(), 2u);
}

TEST_F(StoreUpkeepTest, RetentionCutOff) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
  const QDateTime cutoff = now.addDays(-30);
  const QUuid atCutoff = saved(cutoff);
  const QUuid justBefore = saved(cutoff.addMSecs(-1));
  const QUuid justAfter = saved(cutoff.addMSecs(1));
  const auto staging = historyFolder() / ".deleting-00000000-0000-4000-8000-000000000009";
  putText(staging / "x", "x");

  ChangeRecorder changes;
  EXPECT_EQ(store.removeExpired(0, now), 0);
  EXPECT_EQ(store.removeExpired(-5, now), 0);
  EXPECT_FALSE(std::filesystem::exists(staging));  // swept anyway
  EXPECT_TRUE(changes.posts.empty());

  EXPECT_EQ(store.removeExpired(30, now), 1);
  EXPECT_FALSE(store.entry(justBefore));
  EXPECT_TRUE(store.entry(atCutoff));
  EXPECT_TRUE(store.entry(justAfter));
  EXPECT_EQ(changes.posts, (std::vector<QList<QUuid>>{{justBefore}}));

  EXPECT_EQ(store.removeExpired(30, now), 0);
  EXPECT_EQ(changes.posts.size(), 1u);  // nothing expired, nothing posted
}

TEST_F(StoreUpkeepTest, DiskUsageCountsEverything) {
  EXPECT_EQ(store.diskUsage(), 0);
  saved();
  putText(historyFolder() / ".deleting-00000000-0000-4000-8000-00000000000F" / "left", std::string(10'000, 'x'));
  EXPECT_GE(store.diskUsage(), 10'000);
}

}  // namespace
}  // namespace pictavo
