#include "capture/overlay/testing/rendered_view.h"
#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/views/overlay_chip.h"
#include "capture/overlay/views/overlay_loupe_view.h"
#include "foundation/theme/theme.h"

#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Sample = OverlayLoupeView::Sample;

// A picture whose every pixel tells where it is.
QImage pattern() {
  QImage image(20, 20, QImage::Format_RGB32);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) image.setPixelColor(x, y, QColor(x * 12, y * 12, 128));
  return image;
}

// A loupe on a canvas, as the overlay holds it (its shadow is drawn with the canvas).
struct HostedLoupe {
  QWidget canvas;
  OverlayLoupeView* loupe = new OverlayLoupeView(&canvas);
  HostedLoupe() {
    canvas.resize(loupe->size());
    loupe->show();
  }
  QImage rendered() { return testing::renderedView(canvas); }
};

// The colour in the middle of magnified cell (column, row).
QColor cellColor(const QImage& image, int column, int row) {
  const double cell = 172.0 / 9;
  return image.pixelColor(int((column + 0.3) * cell), int((row + 0.3) * cell));
}

TEST(OverlayLoupeViewTest, MagnifiesTheNineByNinePixelsAroundTheSample) {
  HostedLoupe hosted;
  OverlayLoupeView& loupe = *hosted.loupe;
  EXPECT_EQ(loupe.size(), QSize(172, 274));
  loupe.setImage(pattern());
  loupe.setSample(Sample{QPointF(10, 890), QPoint(10, 10), 900, 0, std::nullopt});
  const QImage image = hosted.rendered();
  for (int row = 0; row < 9; ++row)
    for (int column = 0; column < 9; ++column)
      EXPECT_EQ(cellColor(image, column, row), QColor((6 + column) * 12, (6 + row) * 12, 128)) << column << "," << row;
}

TEST(OverlayLoupeViewTest, PixelsBeyondTheEdgesStayBlack) {
  HostedLoupe hosted;
  OverlayLoupeView& loupe = *hosted.loupe;
  loupe.setImage(pattern());
  loupe.setSample(Sample{QPointF(0, 900), QPoint(0, 0), 900, 0, std::nullopt});
  const QImage image = hosted.rendered();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cellColor(image, i, 6), QColor(Qt::black)) << "left column " << i;
    EXPECT_EQ(cellColor(image, 6, i), QColor(Qt::black)) << "top row " << i;
  }
  EXPECT_EQ(cellColor(image, 4, 4), QColor(0, 0, 128)) << "the corner pixel is the centre cell";
  EXPECT_EQ(cellColor(image, 8, 8), QColor(48, 48, 128));

  loupe.setSample(Sample{QPointF(0, 900), QPoint(500, 500), 900, 0, std::nullopt});
  EXPECT_EQ(cellColor(hosted.rendered(), 2, 2), QColor(Qt::black)) << "wholly outside: only black";
}

TEST(OverlayLoupeViewTest, DrawsNothingWithoutImageOrSample) {
  HostedLoupe hosted;
  hosted.loupe->setSample(Sample{QPointF(0, 0), QPoint(0, 0), 100, 0, std::nullopt});
  const QColor middle = hosted.rendered().pixelColor(86, 86);
  EXPECT_EQ(middle.red(), 0) << "only the shadow remains";
  EXPECT_LE(middle.alpha(), 103);
}

TEST(OverlayChipTest, WidthAddsSymbolTitleDetailAndHint) {
  const QFont mono = Theme::monoFont(12);
  const double detail = HUDFonts::advance(mono, "1200 × 630");
  const double title = HUDFonts::advance(Theme::font(12, Theme::FontWeight::semibold), "Safari");
  const double hint = HUDFonts::advance(Theme::font(12), "· Space to move");
  struct Case {
    OverlayChip::Content content;
    double expected;
  };
  const Case cases[] = {
      {{std::nullopt, std::nullopt, "1200 × 630", std::nullopt}, 8 + detail + 8},
      {{QString("macwindow"), std::nullopt, "1200 × 630", std::nullopt}, 8 + detail + 8 + 24},
      {{std::nullopt, QString("Safari"), "1200 × 630", std::nullopt}, 8 + title + 8 + detail + 8},
      {{std::nullopt, std::nullopt, "1200 × 630", QString("Space to move")}, 8 + detail + hint + 10 + 8},
  };
  for (const Case& c : cases) EXPECT_EQ(OverlayChip::width(c.content), std::ceil(c.expected));
}

TEST(OverlayChipTest, EqualContentRedrawsOnce) {
  OverlayChip chip;
  EXPECT_TRUE(chip.isHidden());
  const OverlayChip::Content content{std::nullopt, QString("Window"), "800 × 600", std::nullopt};
  chip.setContent(content);
  chip.setContent(content);
  EXPECT_EQ(chip.redrawRequests(), 1);
}

}  // namespace
}  // namespace pictavo
