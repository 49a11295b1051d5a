#include "capture/overlay/hud/hud_fonts.h"
#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/views/overlay_hint_bar.h"
#include "capture/overlay/views/overlay_tooltip_view.h"
#include "foundation/theme/theme.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Item = OverlayHintBar::Item;

double textWidth(const QString& text) { return HUDFonts::advance(Theme::font(12), text); }
double keyWidth(const QString& text) { return HUDFonts::advance(Theme::monoFont(11, Theme::FontWeight::medium), text); }

TEST(OverlayHintBarTest, WidthIsTheItemsWithGapsAndMargins) {
  OverlayHintBar bar;
  bar.setItems({Item::key("ESC", "Cancel")});
  // The worked example: a 20-point cap and a 40-point label give 20 + 15 + 40 + 66 = 141.
  const double expected = keyWidth("ESC") + 15 + textWidth("Cancel") + 66;
  EXPECT_DOUBLE_EQ(bar.preferredWidth(), expected);
  EXPECT_EQ(bar.size(), QSize(int(std::ceil(expected)), 36));
  EXPECT_EQ(bar.closeButton()->geometry(), QRect(bar.width() - 32, 4, 28, 28));

  bar.setItems({Item::text("Drag to select an area"), Item::separator(), Item::key("Space", "Move selection")});
  EXPECT_DOUBLE_EQ(bar.preferredWidth(), textWidth("Drag to select an area") + 3 + keyWidth("Space") + 15 +
                                             textWidth("Move selection") + 2 * 14 + 66);
  EXPECT_EQ(bar.accessibleName(), "Drag to select an area, Space Move selection") << "a screen reader speaks the name first";
}

// A screen reader reads the bar as one group named by its hints, with the close button inside it.
TEST(OverlayHintBarTest, TheBarIsAGroupThatHoldsItsCloseButton) {
  OverlayHintBar bar;
  bar.setItems({Item::text("Drag to select an area")});
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&bar);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  EXPECT_EQ(group->text(QAccessible::Name), "Drag to select an area");
  ASSERT_EQ(group->childCount(), 1);
  EXPECT_EQ(group->child(0)->object(), bar.closeButton());
}

TEST(OverlayHintBarTest, AnEmptyListGivesAZeroWidthBar) {
  OverlayHintBar bar;
  bar.setItems({});
  EXPECT_EQ(bar.size(), QSize(0, 36));
  EXPECT_EQ(bar.closeButton()->x(), -32);
  EXPECT_TRUE(bar.accessibleName().isEmpty());
}

TEST(OverlayHintBarTest, ClicksFallThroughExceptOnTheCloseButton) {
  struct Canvas : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } canvas;
  auto* bar = new OverlayHintBar(&canvas);
  bar->setItems({Item::text("Click a window")});
  int closes = 0;
  bar->onClose = [&] { ++closes; };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 18), QPointF(20, 18), Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(bar, &press);
  EXPECT_EQ(canvas.presses, 1);
  bar->closeButton()->click();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(bar->isVisibleTo(&canvas)) << "the owner hides the bar";
}

TEST(OverlayTooltipViewTest, KeyWidensTheTipByItsCap) {
  QWidget host;
  auto* tip = new OverlayTooltipView(&host);
  tip->hide();
  tip->show("Rectangle", std::nullopt);
  const int plain = tip->width();
  EXPECT_EQ(plain, int(std::ceil(textWidth("Rectangle") + 16)));
  EXPECT_EQ(tip->height(), 26);
  tip->show("Rectangle", QString("R"));
  EXPECT_EQ(tip->width(), int(std::ceil(textWidth("Rectangle") + 16 + keyWidth("R") + 18)));
  EXPECT_TRUE(tip->isVisibleTo(&host));
  EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace pictavo
