#include "editor/window/panes/editor_alignment_button.h"
#include "editor/window/panes/editor_background_swatch.h"

#include "foundation/theme/theme.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

bool swatchColorNear(QColor a, QColor b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QImage shot(QWidget& view) { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(EditorBackgroundSwatch, AChosenFaceShrinksInsideARing) {
  EditorBackgroundSwatch swatch(QStringLiteral("Red"), [](QPainter& painter, const QRectF& rect) { painter.fillRect(rect, Qt::red); }, 36);
  const QImage plain = shot(swatch);
  EXPECT_TRUE(swatchColorNear(plain.pixelColor(18, 18), Qt::red));
  EXPECT_TRUE(swatchColorNear(plain.pixelColor(3, 18), Qt::red));  // the face starts 2 points in

  swatch.setChosen(true);
  const QImage chosen = shot(swatch);
  EXPECT_TRUE(swatchColorNear(chosen.pixelColor(18, 18), Qt::red));
  EXPECT_FALSE(swatchColorNear(chosen.pixelColor(3, 18), Qt::red));  // 3.5 points in now
  EXPECT_TRUE(swatchColorNear(chosen.pixelColor(1, 18), Theme::textPrimary().resolve(), 40));  // the ring
  EXPECT_EQ(swatch.toolTip(), QStringLiteral("Red"));
}

TEST(EditorAlignmentButton, AChosenCellIsFilledWithoutItsDot) {
  EditorAlignmentButton button;
  const QColor dot = Theme::separatorStrong().resolve();
  const QColor accent = Theme::accentAdaptive().resolve();
  const QImage plain = shot(button);
  EXPECT_TRUE(swatchColorNear(plain.pixelColor(11, 11), dot, 40));
  EXPECT_FALSE(swatchColorNear(plain.pixelColor(4, 11), accent));

  button.setChosen(true);
  const QImage chosen = shot(button);
  EXPECT_TRUE(swatchColorNear(chosen.pixelColor(11, 11), accent));
  EXPECT_TRUE(swatchColorNear(chosen.pixelColor(4, 11), accent));
}

}  // namespace
}  // namespace pictavo
