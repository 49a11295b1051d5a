#include "foundation/widgets/menus/menu_style.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

// The share of a row's pixels close to `colour`.
double shareNear(const QImage& image, const QRect& row, const QColor& colour) {
  int near = 0;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) < 60)
        ++near;
    }
  return double(near) / std::max(1, row.width() * row.height());
}

TEST(MenuStyle, AMarkedItemIsDrawnInTheDangerColourAndItsNeighbourIsNot) {
  for (const bool dark : {false, true}) {
    QMenu menu;
    forceAppearance(&menu, Appearance{.dark = dark});
    QAction* remove = menu.addAction(QStringLiteral("Delete Screenshot"));
    QAction* close = menu.addAction(QStringLiteral("Close"));
    MenuStyle::markDanger(remove);
    MenuStyle::apply(&menu, nullptr);
    menu.adjustSize();
    const QImage shown = menu.grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    const auto pixels = [scale](const QRect& r) {
      return QRect((QPointF(r.topLeft()) * scale).toPoint(), (QSizeF(r.size()) * scale).toSize());
    };
    const QColor danger = Theme::dangerText().resolve(Appearance{.dark = dark});
    EXPECT_GT(shareNear(shown, pixels(menu.actionGeometry(remove)), danger), 0.01) << "dark " << dark;
    EXPECT_EQ(shareNear(shown, pixels(menu.actionGeometry(close)), danger), 0) << "dark " << dark;
    EXPECT_TRUE(MenuStyle::isDanger(remove));
    EXPECT_FALSE(MenuStyle::isDanger(close));
  }
}

}  // namespace
}  // namespace pictavo
