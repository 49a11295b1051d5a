#include "mainui/capture_tile.h"

#include <QMenu>
#include <QMimeData>
#include "mainui/test_input.h"

#include <gtest/gtest.h>

namespace pictavo::MainUI {
namespace {

using namespace pictavo::testing;

class RecordingTile : public CaptureTile {
 public:
  using CaptureTile::CaptureTile;
  std::unique_ptr<QMimeData> dragged;

 protected:
  void beginDrag(QMimeData* data, const QPixmap&, QPoint) override { dragged.reset(data); }
};

struct Gesture {
  int distance;
  bool opens;
  bool drags;
};

TEST(CaptureTileTest, FourPointsIsAClickAndFiveStartsADrag) {
  const Gesture cases[] = {{0, true, false}, {4, true, false}, {5, false, true}};
  for (const Gesture& g : cases) {
    RecordingTile tile("Shot", "Today", QImage(40, 30, QImage::Format_ARGB32_Premultiplied));
    tile.resize(200, 140);
    tile.fileURL = QUrl::fromLocalFile("/tmp/shot.png");
    int opens = 0;
    tile.onOpen = [&] { ++opens; };
    sendMouse(&tile, QEvent::MouseButtonPress, QPoint(50, 50));
    sendMouse(&tile, QEvent::MouseMove, QPoint(50 + g.distance, 50));
    sendMouse(&tile, QEvent::MouseButtonRelease, QPoint(50 + g.distance, 50));
    EXPECT_EQ(opens == 1, g.opens) << g.distance;
    EXPECT_EQ(tile.dragged != nullptr, g.drags) << g.distance;
    if (tile.dragged) { EXPECT_EQ(tile.dragged->urls(), QList<QUrl>{*tile.fileURL}); }
    EXPECT_FALSE(tile.downPoint().has_value());
  }
}

TEST(CaptureTileTest, ThePreparedWriterWinsAndWithoutEitherTheTileOnlyOpens) {
  RecordingTile tile("Shot", "Today", QImage());
  tile.resize(200, 140);
  int opens = 0;
  tile.onOpen = [&] { ++opens; };
  auto drag = [&] {
    sendMouse(&tile, QEvent::MouseButtonPress, QPoint(20, 20));
    sendMouse(&tile, QEvent::MouseMove, QPoint(60, 20));
    sendMouse(&tile, QEvent::MouseButtonRelease, QPoint(60, 20));
  };
  drag();
  EXPECT_EQ(tile.dragged, nullptr);
  EXPECT_EQ(opens, 1);

  tile.fileURL = QUrl::fromLocalFile("/tmp/fallback.png");
  tile.preparePasteboardWriter = [] {
    auto* data = new QMimeData;
    data->setText("prepared");
    return data;
  };
  drag();
  ASSERT_NE(tile.dragged, nullptr);
  EXPECT_EQ(tile.dragged->text(), "prepared");
  EXPECT_EQ(opens, 1);
}

TEST(CaptureTileTest, ContextMenuComesFromTheProviderAndNeedsAWindowForScreenReaders) {
  CaptureTile tile("Shot", "Today", QImage());
  EXPECT_EQ(tile.menuForEvent({}), nullptr);
  int asked = 0;
  tile.menuProvider = [&]() -> QMenu* {
    ++asked;
    return new QMenu;
  };
  std::unique_ptr<QMenu> menu(tile.menuForEvent({}));
  EXPECT_NE(menu, nullptr);
  EXPECT_FALSE(tile.showMenu());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tile.accessibleName(), "Shot, Today");
}

}  // namespace
}  // namespace pictavo::MainUI
