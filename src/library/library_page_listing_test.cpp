#include "capture/store/capture_store.h"
#include "capture/store/store_test_support.h"
#include "foundation/widgets/layout/view_tree.h"
#include "library/library_inspector.h"
#include "library/library_page.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/testing/event_loop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace pictavo {
namespace {

using namespace pictavo::testing;
using LVC = LibraryViewController;

// Holds the history's reading on its worker until the test lets it go.
class Gate {
 public:
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  bool isOpen() {
    std::lock_guard lock(mutex_);
    return open_;
  }
  // Bounded, so that a listing read on the interface thread fails the test instead of hanging it.
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A history on disk as earlier runs left it: plain items, one whose recognised text runs to megabytes, one
// whose "metadata.json" is damaged but whose project is there, and one that is nothing but a damaged file.
class LibraryPageListingTest : public ::testing::Test {
 protected:
  ~LibraryPageListingTest() override {
    gate.release();
    controller.reset();
  }

  CaptureEntry writeItem(int n, const QDateTime& when, const QString& text = {}) {
    CaptureEntry entry;
    entry.id = QUuid::createUuid();
    entry.title = QStringLiteral("Capture %1").arg(n);
    entry.createdAt = entry.updatedAt = when;
    entry.pixelWidth = 640;
    entry.pixelHeight = 400;
    entry.kind = CaptureKind::area;
    entry.qrCount = 0;
    entry.recognizedText = text;
    writeMetadata(entry.id, entry.encoded().value());
    return entry;
  }

  void writeMetadata(const QUuid& id, const std::string& text) {
    std::filesystem::create_directories(store.folderURL(id));
    std::ofstream(store.fileURL(id, CaptureFiles::metadata), std::ios::binary | std::ios::trunc) << text;
  }

  void openPage() {
    index = CaptureIndex::create(store, [this] {
      gate.wait();
      return store.allEntries();
    });
    controller = std::make_unique<LibraryViewController>(
        LVC::Main{store, index, settings, {}, [] { return std::set<QUuid>{}; }});
    page = controller->page();
    page->resize(1100, 760);
    page->show();
  }

  std::vector<QUuid> shownIDs() const {
    std::vector<QUuid> ids;
    for (const auto& section : page->model().sections())
      for (const CaptureEntry* entry : section.entries) ids.push_back(entry->id);
    return ids;
  }

  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString()), false};
  UserDefaults defaults{folder.filePath(QStringLiteral("settings.json")).toStdString()};
  AppSettings settings{defaults};
  Gate gate;
  std::shared_ptr<CaptureIndex> index;
  std::unique_ptr<LibraryViewController> controller;
  LibraryPage* page = nullptr;
};

TEST_F(LibraryPageListingTest, ThePageAnswersWhileTheHistoryIsReadThenShowsEveryCaptureNewestFirst) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  std::vector<CaptureEntry> expected;
  QString longText;
  for (int line = 0; longText.size() < 3'000'000; ++line) longText += QStringLiteral("line %1 of a long log\n").arg(line);
  for (int n = 0; n < 60; ++n) expected.push_back(writeItem(n, now.addSecs(-n * 1800), n == 7 ? longText : QString()));
  // A project the listing rebuilds the damaged entry from, taken between the 21st and 22nd capture.
  CaptureDocument project = testsupport::documentWith({60, 40}, {60, 40});
  project.createdAt = now.addSecs(-21 * 1800 - 900);
  project.title = QStringLiteral("Rebuilt");
  ASSERT_TRUE(testsupport::writeNow(store, project));
  writeMetadata(project.id, "{\"id\": \"trunc");
  writeMetadata(QUuid::createUuid(), "{ not json");
  // The listing's own index file would answer without reading the items: gone, as at a first listing.
  std::filesystem::remove(store.indexURL());

  openPage();
  EXPECT_NE(firstSubview<QWidget>(page, QStringLiteral("library.loading")), nullptr) << "the page says it is loading";
  // While the reading is held on its worker the interface thread takes work and typing, and keeps saying so.
  bool answered = false;
  MainQueue::async([&] { answered = !gate.isOpen(); });
  ASSERT_TRUE(processEventsUntil([&] { return answered; }));
  page->searchField()->setText(QStringLiteral("capture"));
  EXPECT_EQ(page->model().searchText(), QStringLiteral("capture"));
  page->searchField()->clear();
  EXPECT_NE(firstSubview<QWidget>(page, QStringLiteral("library.loading")), nullptr);
  EXPECT_EQ(page->model().allCount(), 0);

  gate.release();
  ASSERT_TRUE(processEventsUntil([&] { return !page->showsEmptyState(); }));
  CaptureEntry rebuilt;
  rebuilt.id = project.id;
  rebuilt.createdAt = project.createdAt;
  expected.push_back(rebuilt);
  std::ranges::stable_sort(expected, std::greater<>(), [](const CaptureEntry& e) { return e.createdAt; });
  std::vector<QUuid> ids;
  for (const CaptureEntry& e : expected) ids.push_back(e.id);
  EXPECT_EQ(shownIDs(), ids) << "every capture that can be read, the rebuilt one in its place, newest first";
  EXPECT_EQ(page->model().allCount(), 61);
  EXPECT_EQ(page->inspector()->currentID(), expected.front().id);

  // The long text's capture shows its beginning in the inspector.
  page->model().select({expected[7].id});
  QApplication::processEvents();
  EXPECT_TRUE(page->inspector()->textLabel()->text().startsWith(QStringLiteral("line 0 of a long log\nline 1 ")));
}

}  // namespace
}  // namespace pictavo
