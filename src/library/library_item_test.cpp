#include "library/library_item.h"

#include "capture/store/capture_store.h"
#include "capture/store/document_test_support.h"
#include "capture/store/store_test_support.h"
#include "foundation/widgets/status/status_views.h"
#include "library/library_page_services.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QPainter>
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

// A tall scrolling capture's tile is as sharp as a short capture's: each shows the 12-pixel black and white
// squares of its picture as black and white in the painted tile, where the stored thumbnail (480 pixels on its
// longer side, so 50 across for the tall one) enlarged to fill the tile would show them as grey.
TEST_F(LibraryItemTest, ATallCaptureTileIsAsSharpAsAShortOne) {
  for (const QSize size : {QSize(640, 400), QSize(500, 4800)}) {
    SCOPED_TRACE(size.height());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
      QPainter painter(&picture);
      for (int y = 0; y < size.height(); y += 12)
        for (int x = (y / 12) % 2 * 12; x < size.width(); x += 24) painter.fillRect(x, y, 12, 12, Qt::black);
    }
    const auto saved = testsupport::writeNow(store, testsupport::documentOver(testsupport::pngBytes(picture), QSizeF(size)));
    ASSERT_TRUE(saved);
    item.resize(226, 230);
    item.configure(store.entry(saved->id).value(), false, false, store);
    ASSERT_TRUE(processEventsUntil([&] { return !item.thumb()->image().isNull(); }));
    const QImage painted = item.thumb()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int plain = 0, all = 0;
    // Inside the rounded corners.
    for (int y = 10; y < painted.height() - 10; ++y)
      for (int x = 10; x < painted.width() - 10; ++x, ++all) {
        const int grey = qGray(painted.pixel(x, y));
        plain += grey < 60 || grey > 195;
      }
    EXPECT_GT(plain, all * 6 / 10) << plain << " of " << all << " pixels black or white";
  }
}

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
