#include "library/library_check_mark.h"
#include "library/library_thumb_badge.h"

#include "foundation/theme/theme.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(LibraryThumbBadgeTest, WidthIsTheRoundedUpTextPlusTwelveAndHeightEighteen) {
  EXPECT_EQ(LibraryThumbBadge::widthFor(30.2), 43);
  EXPECT_EQ(LibraryThumbBadge::widthFor(31), 43);
  LibraryThumbBadge badge;
  EXPECT_TRUE(badge.isHidden());
  badge.setText("GIF");
  EXPECT_FALSE(badge.isHidden());
  EXPECT_EQ(badge.sizeHint(),
            QSize(LibraryThumbBadge::widthFor(QFontMetricsF(LibraryThumbBadge::badgeFont()).horizontalAdvance("GIF")), 18));
  badge.setText(QString());
  EXPECT_TRUE(badge.isHidden());
}

TEST(LibraryCheckMarkTest, TheTickRunsThroughItsThreePointsAndRedrawsOnlyOnAChange) {
  const auto tick = LibraryCheckMark::tickPoints(QSizeF(20, 20));
  EXPECT_DOUBLE_EQ(tick[0].x(), 5.6);
  EXPECT_DOUBLE_EQ(tick[0].y(), 10.4);
  EXPECT_DOUBLE_EQ(tick[1].x(), 8.8);
  EXPECT_DOUBLE_EQ(tick[1].y(), 6.8);
  EXPECT_DOUBLE_EQ(tick[2].x(), 14.6);
  EXPECT_DOUBLE_EQ(tick[2].y(), 13.2);

  LibraryCheckMark mark(20);
  EXPECT_TRUE(mark.setChecked(true));
  EXPECT_FALSE(mark.setChecked(true));
  EXPECT_EQ(mark.repaintRequests(), 1);

  // Drawn checked: the centre is the accent, the tick's middle point is white.
  QImage picture(20, 20, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  mark.render(&picture);
  EXPECT_EQ(picture.pixelColor(10, 16), Theme::accent().resolve());
  EXPECT_GT(QColor(picture.pixel(9, 13)).lightness(), 200);
}

}  // namespace
}  // namespace pictavo
