#include "foundation/widgets/menus/menu_style.h"

#include "foundation/theme/theme.h"
#include "foundation/widgets/layout/view_tree.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QVBoxLayout>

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

// The share of an image's pixels that are dark (each channel under 90).
double darkShare(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++dark;
    }
  return double(dark) / std::max(1, image.width() * image.height());
}

// A menu its owner built without the kit's look, and a drop-down list, in a dark window: both are painted dark,
// and in a light window light.
TEST(MenuStyle, MenusAndDropDownListsOfADarkWindowArePaintedDark) {
  MenuStyle::followOwners();
  for (const bool dark : {true, false}) {
    QWidget window;
    forceAppearance(&window, Appearance{.dark = dark});
    auto* list = new QComboBox(&window);
    list->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("WebP")});
    (new QVBoxLayout(&window))->addWidget(list);
    window.resize(300, 200);
    window.show();
    QMenu menu(&window);
    menu.addAction(QStringLiteral("Export Image…"));
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(window.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(menu.isVisible());
    const double menuDark = darkShare(menu.grab().toImage());
    menu.hide();
    list->showPopup();
    QWidget* popup = list->view()->window();
    ASSERT_TRUE(popup->isVisible());
    const double listDark = darkShare(popup->grab().toImage());
    list->hidePopup();
    if (dark) {
      EXPECT_GT(menuDark, 0.6);
      EXPECT_GT(listDark, 0.6);
    } else {
      EXPECT_LT(menuDark, 0.4);
      EXPECT_LT(listDark, 0.4);
    }
  }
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
