#include "library/library_item.h"

#include "capture/store/capture_store.h"
#include "library/library_page_services.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

CaptureEntry entryOf(CaptureKind kind) {
  CaptureEntry entry;
  entry.id = QUuid::createUuid();
  entry.title = QStringLiteral("Capture");
  entry.kind = kind;
  entry.createdAt = entry.updatedAt = QDateTime::currentDateTimeUtc();
  return entry;
}

class LibraryItemTest : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  CaptureStore store{std::filesystem::path(folder.filePath(QStringLiteral("Captures")).toStdString())};
  LibraryItem item;
};

TEST_F(LibraryItemTest, ARecordingTileWarmsTheEditorAndAnImageTileDoesNot) {
  int warmed = 0;
  LibraryPageServices::shared().warmUpRecordingEditor = [&] { ++warmed; };
  item.configure(entryOf(CaptureKind::area), false, false, store);
  EXPECT_EQ(warmed, 0);
  item.configure(entryOf(CaptureKind::recording), false, false, store);
  EXPECT_EQ(warmed, 1);
  LibraryPageServices::shared().warmUpRecordingEditor = {};
}

}  // namespace
}  // namespace pictavo
