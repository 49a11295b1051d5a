#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/status/status_views.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

QImage filled(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// What a tile that never drew before shows in the same state: the reference for one that keeps its drawing.
QImage freshDrawing(const ThumbnailView& used, bool dark) {
  ThumbnailView fresh(10);
  fresh.resize(used.size());
  fresh.setImage(used.image().copy());
  fresh.setFitsInside(used.fitsInside());
  forceAppearance(&fresh, Appearance{.dark = dark});
  return fresh.grab().toImage();
}

TEST(ThumbnailViewTest, AKeptDrawingFollowsEveryChangeOfPictureSizeOptionAndTheme) {
  ThumbnailView view(10);
  view.resize(160, 120);
  bool dark = false;
  forceAppearance(&view, Appearance{.dark = dark});
  const auto expectFresh = [&](const char* step) {
    const QImage drawn = view.grab().toImage();
    EXPECT_EQ(drawn, freshDrawing(view, dark)) << step;
    return drawn;
  };

  view.setImage(filled({40, 30}, Qt::red));
  const QImage red = expectFresh("first picture");
  EXPECT_EQ(red.pixelColor(red.width() / 2, red.height() / 2), QColor(Qt::red));
  EXPECT_EQ(view.grab().toImage(), red) << "drawn again unchanged";

  view.setImage(filled({40, 30}, Qt::blue));
  EXPECT_EQ(expectFresh("another picture").pixelColor(80, 60), QColor(Qt::blue));
  // The same picture saved again over the old one.
  QImage edited = view.image();
  edited.fill(Qt::green);
  view.setImage(edited);
  EXPECT_EQ(expectFresh("picture changed in place").pixelColor(80, 60), QColor(Qt::green));

  view.setImage(filled({160, 40}, Qt::red));
  view.setFitsInside(true);
  const QImage light = expectFresh("letterboxed");
  dark = true;
  forceAppearance(&view, Appearance{.dark = dark});
  EXPECT_NE(expectFresh("dark theme"), light);

  view.resize(320, 240);
  EXPECT_EQ(expectFresh("larger tile").size(), QSize(320, 240) * view.devicePixelRatioF());

  // A recycled tile keeps nothing of the capture it showed before.
  view.setImage(QImage());
  expectFresh("no picture");
}

}  // namespace
}  // namespace pictavo
