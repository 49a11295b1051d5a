#include "capture/delivery/quickpanel/quick_panel_geometry.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace QuickPanelGeometry;

// The layout is specified with the origin at the bottom left; Qt's is at the top left.
QRect fromBottom(const QRect& frame, int containerHeight) {
  return QRect(frame.x(), containerHeight - frame.y() - frame.height(), frame.width(), frame.height());
}

TEST(QuickPanelGeometry, WindowSizesFollowTheItemsTheirKindAndTheSize) {
  const struct {
    int items;
    bool recording;
    bool more;
    QuickOverlaySize size;
    QSize window;
  } rows[] = {
      {1, false, false, QuickOverlaySize::standard, {352, 283}},
      {1, true, false, QuickOverlaySize::standard, {352, 326}},
      {6, false, true, QuickOverlaySize::standard, {352, 677}},  // 5 x 64 + 251 + 38 + 36 + 32
      {1, false, false, QuickOverlaySize::compact, {288, 235}},
      {2, true, false, QuickOverlaySize::compact, {288, 54 + 234 + 38 + 32}},
  };
  for (const auto& row : rows) {
    const Frames f = frames({row.items, row.recording, row.more, QuickPanelMetrics::of(row.size), OverlayCorner::bottomRight});
    EXPECT_EQ(f.window, row.window) << row.items << " items";
    EXPECT_EQ(f.header.has_value(), row.items >= 2);
    EXPECT_EQ(f.rows.size(), std::size_t(row.items - 1));
  }
}

TEST(QuickPanelGeometry, ABottomCornerStacksHeaderMoreRowsThenTheCardAndATopCornerMirrorsIt) {
  const QuickPanelMetrics m = QuickPanelMetrics::of(QuickOverlaySize::standard);
  const Frames bottom = frames({6, false, true, m, OverlayCorner::bottomLeft});
  EXPECT_EQ(*bottom.header, QRect(16, 16, 320, 30));
  EXPECT_EQ(*bottom.more, QRect(16, 54, 320, 28));
  EXPECT_EQ(bottom.rows.front(), QRect(16, 90, 320, 56)) << "the second-newest capture is farthest from the card";
  EXPECT_EQ(bottom.rows.back(), QRect(16, 90 + 4 * 64, 320, 56));
  EXPECT_EQ(bottom.card, QRect(16, 410, 320, 251));
  EXPECT_EQ(bottom.preview, QRect(16, 410, 320, 196));

  const Frames top = frames({6, false, true, m, OverlayCorner::topRight});
  EXPECT_EQ(top.card, QRect(16, 16, 320, 251)) << "the card lies next to the screen corner";
  EXPECT_EQ(*top.header, QRect(16, 677 - 16 - 30, 320, 30));
  EXPECT_EQ(top.preview.top(), top.card.top());
}

TEST(QuickPanelGeometry, TheStackKeepsTwentyPointsFromTheVisibleEdges) {
  const QRect visible(0, 30, 1440, 870);
  const QSize window(352, 283);
  EXPECT_EQ(windowOrigin(visible, OverlayCorner::bottomRight, window), QPoint(1440 - 20 - 320 - 16, 900 - 4 - 283));
  EXPECT_EQ(windowOrigin(visible, OverlayCorner::topLeft, window), QPoint(4, 34));
}

TEST(QuickPanelGeometry, FooterTextMakesRoomForTheCopiedChip) {
  const QuickPanelMetrics standard = QuickPanelMetrics::of(QuickOverlaySize::standard);
  const Footer plain = footer(standard, 0);
  EXPECT_EQ(plain.title.width(), 288);
  EXPECT_EQ(fromBottom(plain.title, 251), QRect(12, 26, 288, 17));
  EXPECT_EQ(fromBottom(plain.meta, 251), QRect(12, 9, 288, 15));
  EXPECT_EQ(fromBottom(plain.progress, 251), QRect(0, 52, 320, 3));

  const Footer copied = footer(standard, 60);
  EXPECT_EQ(copied.title.width(), 228);
  EXPECT_EQ(fromBottom(copied.chip, 251), QRect(248, 15, 60, 22));

  const Footer compact = footer(QuickPanelMetrics::of(QuickOverlaySize::compact), 0);
  EXPECT_EQ(fromBottom(compact.title, 203), QRect(12, 24, 224, 17)) << "two points lower in the compact footer";
}

TEST(QuickPanelGeometry, CompactRowsSizeTheirThumbnailFromTheirHeight) {
  const struct {
    QSize size;
    int thumbnail;
    int textX;
  } rows[] = {{{320, 56}, 64, 80}, {{256, 46}, 54, 70}};
  for (const auto& row : rows) {
    const RowParts parts = QuickPanelGeometry::row(row.size);
    EXPECT_EQ(parts.thumbnail, QRect(6, 6, row.thumbnail, row.size.height() - 12));
    EXPECT_EQ(parts.title.x(), row.textX);
    EXPECT_EQ(parts.title.width(), row.size.width() - row.textX - 12);
    EXPECT_EQ(fromBottom(parts.title, row.size.height()).y(), row.size.height() / 2 + 1);
    EXPECT_EQ(fromBottom(parts.meta, row.size.height()).y(), row.size.height() / 2 - 16);
  }
}

TEST(QuickPanelGeometry, RecordingCardsPutPosterTextAndToolsWhereTheyBelong) {
  const struct {
    bool compact;
    int height;
    int previewFrom;
    int title;
    int meta;
    int toolsTop;
  } rows[] = {{false, 294, 114, 87, 70, 58}, {true, 234, 94, 67, 50, 38}};
  for (const auto& row : rows) {
    const VideoParts parts = videoCard(QSize(320, row.height), row.compact, QSize(24, 24), 0, 5);
    EXPECT_EQ(fromBottom(parts.preview, row.height).y(), row.previewFrom);
    EXPECT_EQ(fromBottom(parts.title, row.height).y(), row.title);
    EXPECT_EQ(fromBottom(parts.meta, row.height).y(), row.meta);
    EXPECT_EQ(fromBottom(parts.tools.front(), row.height).y(), 10);
    EXPECT_EQ(fromBottom(parts.tools.front(), row.height).bottom() + 1, row.toolsTop);
    EXPECT_EQ(parts.title.width(), 296) << "without the chip the labels span W - 24";
  }
  const VideoParts three = videoCard(QSize(320, 294), false, QSize(24, 24), 0, 3);
  ASSERT_EQ(three.tools.size(), 3u);
  EXPECT_EQ(three.tools[0], QRect(8, 294 - 58, 98, 48));
  EXPECT_EQ(three.tools[1].x(), 110);
  EXPECT_EQ(three.tools[2].x(), 212);
  EXPECT_EQ(three.close, QRect(288, 8, 24, 24));
  EXPECT_EQ(three.link, QRect(258, 8, 24, 24));
}

TEST(QuickPanelGeometry, OverlayButtonsAndTheDragHintFitThePreview) {
  const OverlayButtons b = overlayButtons(QSize(320, 196), 80, 76);
  EXPECT_EQ(b.close, QRect(10, 10, 28, 28));
  EXPECT_EQ(b.more, QRect(282, 10, 28, 28));
  EXPECT_EQ(b.edit, QRect(248, 10, 28, 28));
  EXPECT_EQ(b.copy, QRect(77, 81, 80, 34)) << "the pair is centred with a 10-point gap";
  EXPECT_EQ(b.save, QRect(167, 81, 76, 34));
  EXPECT_EQ(b.link, QRect(112, 158, 28, 28));

  const DragHint wide = dragHint(QSize(320, 196), 100, 140);
  ASSERT_TRUE(wide.label);
  EXPECT_EQ(*wide.label, QRect(210, 166, 100, 16));
  EXPECT_EQ(wide.icon.x(), 190);
  const DragHint narrow = dragHint(QSize(256, 152), 100, 140);
  EXPECT_FALSE(narrow.label) << "only the hand shows when the text would meet the buttons";
  EXPECT_EQ(narrow.icon, QRect(230, 121, 16, 18));
}

}  // namespace
}  // namespace pictavo
