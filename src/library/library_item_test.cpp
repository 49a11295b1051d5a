#include "library/library_item.h"

#include "capture/store/capture_store.h"
#include "library/library_page_services.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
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

TEST_F(LibraryItemTest, ScreenReadersSeeAPictureWithItsSelectionAndActions) {
  const struct {
    CaptureKind kind;
    QStringList actions;
  } rows[] = {
      {CaptureKind::recording, {"Copy Video", "Edit & Export…", "Preview"}},
      {CaptureKind::area, {"Copy", "Edit", "Pin to Screen", "Preview"}},
  };
  for (const auto& row : rows) {
    item.configure(entryOf(row.kind), false, false, store);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&item);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Graphic);
    ASSERT_NE(element->actionInterface(), nullptr);
    EXPECT_EQ(element->actionInterface()->actionNames(), row.actions);
  }

  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&item);
  EXPECT_TRUE(element->state().selectable);
  EXPECT_FALSE(element->state().selected);
  item.setSelected(true);
  EXPECT_TRUE(element->state().selected);

  int copies = 0, pins = 0;
  item.onCopy = [&] { ++copies; };
  item.onPin = [&] { ++pins; };
  element->actionInterface()->doAction(QStringLiteral("Copy"));
  // On the next turn, so a screen reader is answered before a window opens.
  EXPECT_EQ(copies, 0);
  ASSERT_TRUE(processEventsUntil([&] { return copies == 1; }));
  EXPECT_EQ(pins, 0);

  // Selecting mode: clicks toggle tiles, and there is nothing else to do with one.
  item.setShowsCheckMark(true);
  EXPECT_TRUE(element->actionInterface()->actionNames().isEmpty());
}

}  // namespace
}  // namespace pictavo
