#include "mainwindow/page_header_view.h"

#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/label/label.h"
#include "foundation/widgets/layout/stack_view.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(PageHeaderViewTest, ActionsSitBesideTheTitleWhenTheyFitAndBelowItWhenNot) {
  const auto subtitle = [](double width) { return width < 500 ? 40.0 : 19.2; };
  struct Case {
    double width;
    QRectF title, actions, subtitle;
    double height;
  };
  const Case cases[] = {
      // 16 + 180 + 300 = 496 fits in 600: one line as tall as the taller part.
      {600, QRectF(0, 0, 180, 32), QRectF(300, 2, 300, 28), QRectF(0, 36, 600, 20), 56},
      {496, QRectF(0, 0, 180, 32), QRectF(196, 2, 300, 28), QRectF(0, 36, 496, 40), 76},
      // 450 is too narrow: the actions go 10 below the title, flush left.
      {450, QRectF(0, 0, 180, 32), QRectF(0, 42, 300, 28), QRectF(0, 74, 450, 40), 114},
      // A title wider than the header is cut to it.
      {150, QRectF(0, 0, 150, 32), QRectF(0, 42, 300, 28), QRectF(0, 74, 150, 40), 114},
  };
  for (const Case& c : cases) {
    const PageHeaderView::Frames frames = PageHeaderView::layoutFor(c.width, QSizeF(180, 32), QSizeF(300, 28), subtitle);
    EXPECT_EQ(frames.title, c.title) << c.width;
    EXPECT_EQ(frames.actions, c.actions) << c.width;
    EXPECT_EQ(frames.subtitle, c.subtitle) << c.width;
    EXPECT_DOUBLE_EQ(frames.height, c.height) << c.width;
  }
}

TEST(PageHeaderViewTest, AnEmptySubtitleEndsTheHeaderFourBelowTheLine) {
  const auto frames = PageHeaderView::layoutFor(600, QSizeF(180, 32), QSizeF(300, 28), [](double) { return 0.0; });
  EXPECT_DOUBLE_EQ(frames.height, 36);
}

TEST(PageHeaderViewTest, TheHeaderAsksForTheHeightOfItsLayout) {
  auto* button = new OBButton(QStringLiteral("Close All"), OBButton::Style::danger);
  PageHeaderView header(QStringLiteral("Pins on Screen"), QStringLiteral("Pins float above other windows."), {button});
  header.resize(700, 10);
  header.relayout();
  const double wide = header.height();
  EXPECT_GT(wide, header.titleLabel()->sizeHint().height());
  EXPECT_EQ(header.actions()->geometry().right(), 699);
  header.resize(header.titleLabel()->sizeHint().width() + 16, 10);
  header.relayout();
  EXPECT_EQ(header.actions()->geometry().left(), 0);
  EXPECT_GT(header.height(), wide);
  EXPECT_EQ(header.heightForWidth(700), static_cast<int>(std::ceil(wide)));
}

}  // namespace
}  // namespace pictavo
