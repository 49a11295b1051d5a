// The scrolling capture's own views: where the mask puts its bands and pills, the chip and the frame list.
#include "capture/scrolling/scroll_hud_views.h"
#include "foundation/widgets/motion/animations.h"

#include <QImage>
#include <QScrollArea>

#include <memory>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

std::unique_ptr<ScrollMaskView> mask(QRectF region) {
  auto view = std::make_unique<ScrollMaskView>();
  view->resize(1200, 900);
  view->region = region;
  view->framePixels = QSize(800, 600);
  return view;
}

TEST(ScrollMaskViewTest, BandsAreDrawnFromFourPointsDeep) {
  struct Case {
    double header, footer;
    ScrollAxis axis;
    std::vector<QString> labels;
  };
  const std::vector<Case> cases = {
      {3, 3, ScrollAxis::vertical, {}},
      {4, 0, ScrollAxis::vertical, {QStringLiteral("Fixed header · kept once")}},
      {4, 10, ScrollAxis::vertical, {QStringLiteral("Fixed header · kept once"), QStringLiteral("Fixed footer · kept once")}},
      {0, 12, ScrollAxis::horizontal, {QStringLiteral("Fixed right column · kept once")}},
  };
  for (const Case& c : cases) {
    auto view = mask(QRectF(100, 200, 400, 300));
    view->headerHeight = c.header;
    view->footerHeight = c.footer;
    view->axis = c.axis;
    std::vector<QString> labels;
    for (const auto& [band, label] : view->bands()) labels.push_back(label);
    EXPECT_EQ(labels, c.labels) << c.header << " " << c.footer;
  }
  auto footer = mask(QRectF(100, 200, 400, 300));
  footer->footerHeight = 10;
  EXPECT_EQ(footer->bands().front().first, QRectF(100, 490, 400, 10));
}

TEST(ScrollMaskViewTest, TheSizePillSitsAboveTheAreaOrInsideItsTop) {
  // 58 points of room above the area: above it, 8 points clear.
  EXPECT_EQ(mask(QRectF(100, 58, 400, 300))->sizePillRect().bottom(), 50);
  EXPECT_EQ(mask(QRectF(100, 57, 400, 300))->sizePillRect().bottom(), 57 + 34);
  EXPECT_EQ(mask(QRectF(100, 57, 400, 300))->sizePillRect().left(), 100);
}

TEST(ScrollMaskViewTest, TheHintSitsAboveTheFooterAndKeepsItsWidth) {
  auto view = mask(QRectF(100, 200, 400, 300));
  EXPECT_FALSE(view->hintPillRect());
  view->hint = ScrollMaskView::Hint::addFrame;
  EXPECT_EQ(view->hintPillRect()->bottom(), 500 - 16);
  view->footerHeight = 40;
  EXPECT_EQ(view->hintPillRect()->bottom(), 500 - 40 - 16);
  EXPECT_EQ(view->hintPillRect()->center().x(), 300);

  auto narrow = mask(QRectF(100, 200, 50, 300));
  narrow->hint = ScrollMaskView::Hint::addFrame;
  EXPECT_GE(narrow->hintPillRect()->width(), 24 + 60);
}

TEST(ScrollMaskViewTest, TheHintIsAFullyRoundedPill) {
  auto view = mask(QRectF(100, 200, 400, 300));
  view->hint = ScrollMaskView::Hint::addFrame;
  const QRectF pill = *view->hintPillRect();
  ASSERT_LE(pill.height(), 30);
  QImage drawn(view->size(), QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::white);
  view->render(&drawn);
  // Just inside the corner of the bounds: outside a half-height radius, inside a small one.
  const QPoint corner = pill.topLeft().toPoint() + QPoint(3, 3);
  const QPoint beside = QPoint(int(pill.left()) - 6, int(pill.center().y()));
  EXPECT_EQ(drawn.pixel(corner), drawn.pixel(beside));
  EXPECT_NE(drawn.pixel(pill.center().toPoint() - QPoint(int(pill.width() / 2) - 3, 0)), drawn.pixel(beside));
}

TEST(ScrollStatusChipTest, AnUnchangedSetNeitherFadesNorResizes) {
  QWidget window;
  auto* chip = new ScrollStatusChip(&window);
  window.show();
  chip->set(QStringLiteral("Manual"), ScrollStatusChip::Kind::neutral);
  const QSize manual = chip->sizeHint();
  Animations::remove(chip, QStringLiteral("rec.crossFade"));
  chip->set(QStringLiteral("Manual"), ScrollStatusChip::Kind::neutral);
  EXPECT_EQ(Animations::find(chip, QStringLiteral("rec.crossFade")), nullptr);
  chip->set(QStringLiteral("Auto-scrolling"), ScrollStatusChip::Kind::active);
  EXPECT_GT(chip->sizeHint().width(), manual.width());
  EXPECT_EQ(chip->sizeHint().height(), 22);
  EXPECT_EQ(chip->accessibleName(), QStringLiteral("Auto-scrolling"));
}

TEST(ScrollFrameListViewTest, RowsGrowTheListAndAnEqualListChangesNothing) {
  QScrollArea area;
  auto* list = new ScrollFrameListView;
  area.setWidget(list);
  area.resize(200, 100);
  using Row = ScrollFrameListView::Row;
  std::vector<Row> rows{{QStringLiteral("Frame 1"), QStringLiteral("Start"), Row::Style::normal, false}};
  list->setRows(rows);
  EXPECT_EQ(list->height(), 30);
  rows.push_back({QStringLiteral("Frame 2"), QStringLiteral("Overlap 40%"), Row::Style::normal, true});
  rows.push_back({QStringLiteral("Frame 3"), QStringLiteral("Stitching…"), Row::Style::active, false});
  list->setRows(rows);
  EXPECT_EQ(list->height(), 3 * 34 - 4);
  EXPECT_EQ(list->accessibleDescription(), QStringLiteral("Frame 1 Start, Frame 2 Overlap 40%, Frame 3 Stitching…"));
  list->resize(list->width(), 7);
  list->setRows(rows);
  EXPECT_EQ(list->height(), 7);
}

}  // namespace
}  // namespace pictavo
