#include "library/library_chip_flow.h"
#include "library/library_filter_chip.h"
#include "library/library_menu_button.h"

#include <QFontMetricsF>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace pictavo {
namespace {

const std::vector<QSizeF> chips{{60, 30}, {80, 30}, {70, 30}};
const std::vector<QSizeF> buttons{{90, 30}, {100, 30}};

TEST(LibraryChipFlowTest, ChipsAndButtonsShareALineUntilOnePointTooNarrow) {
  // 60 + 8 + 80 + 8 + 70 + 8 = 234, then 190 for the buttons.
  const auto fits = LibraryChipFlow::place(chips, buttons, 424, 8, 0);
  EXPECT_EQ(fits.height, 30);
  EXPECT_EQ(fits.trailing[0], QRectF(234, 0, 90, 30));
  EXPECT_EQ(fits.trailing[1], QRectF(324, 0, 100, 30));

  const auto wraps = LibraryChipFlow::place(chips, buttons, 423, 8, 0);
  EXPECT_EQ(wraps.height, 68);
  EXPECT_EQ(wraps.trailing[0], QRectF(423 - 190, 38, 90, 30));
}

TEST(LibraryChipFlowTest, AChipExactlyReachingTheEdgeStaysAndAWiderOneStartsALine) {
  const auto exact = LibraryChipFlow::place(chips, {}, 226, 8, 0);  // 60 + 8 + 80 + 8 + 70
  EXPECT_EQ(exact.items[2], QRectF(156, 0, 70, 30));
  EXPECT_EQ(exact.height, 30);
  const auto wrapped = LibraryChipFlow::place(chips, {}, 217, 8, 0);
  EXPECT_EQ(wrapped.items[2], QRectF(0, 38, 70, 30));
  // A chip wider than the flow stays on its own line.
  const auto wide = LibraryChipFlow::place({{300, 30}}, {}, 100, 8, 0);
  EXPECT_EQ(wide.items[0], QRectF(0, 0, 300, 30));
  EXPECT_EQ(LibraryChipFlow::place({}, {}, 100, 8, 0).height, 30);
}

class MeasuredFlow : public LibraryChipFlow {
 public:
  double itemHeight = 30;
  int layoutRequests = 0;

 protected:
  QSizeF itemSize(const QWidget*) const override { return {50, itemHeight}; }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) ++layoutRequests;
    return LibraryChipFlow::event(event);
  }
};

TEST(LibraryChipFlowTest, HeightFollowsOnlyChangesOfMoreThanHalfAPoint) {
  MeasuredFlow flow;
  flow.setItems({new QWidget});
  flow.resize(400, 30);
  flow.itemHeight = 30.5;
  flow.relayout();
  EXPECT_EQ(flow.contentHeight(), 30);
  flow.itemHeight = 30.6;
  flow.relayout();
  EXPECT_DOUBLE_EQ(flow.contentHeight(), 30.6);
  EXPECT_EQ(flow.sizeHint().height(), 31);
}

TEST(LibraryFilterChipTest, AChosenChipMeasuresItsTitleInTheSemiboldFont) {
  LibraryFilterChip chip("Recordings");
  const auto width = [&] { return int(std::ceil(QFontMetricsF(chip.chipFont()).horizontalAdvance("Recordings"))) + 26; };
  EXPECT_EQ(chip.sizeHint(), QSize(width(), 30));
  EXPECT_EQ(chip.chipFont().weight(), Theme::qtFontWeight(Theme::FontWeight::medium));
  chip.setChosen(true);
  EXPECT_EQ(chip.chipFont().weight(), Theme::qtFontWeight(Theme::FontWeight::semibold));
  EXPECT_EQ(chip.sizeHint(), QSize(width(), 30));
}

TEST(LibraryMenuButtonTest, TheMenuOpensOnPressAndANewTitleReflowsTheLine) {
  LibraryChipFlow flow;
  auto* button = new LibraryMenuButton;
  button->setTitle("Any Time");
  flow.setTrailingItems({button});
  flow.resize(400, 30);
  flow.relayout();
  const int before = button->geometry().width();
  button->setTitle("Last 30 Days and more");
  flow.relayout();
  EXPECT_GT(button->geometry().width(), before);
  EXPECT_EQ(button->geometry().right(), 399);

  int asked = 0;
  button->menuProvider = [&] {
    ++asked;
    return new QMenu;
  };
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, {});
  QCoreApplication::sendEvent(button, &press);
  EXPECT_EQ(asked, 1);
  ASSERT_NE(button->openMenu(), nullptr);
  button->openMenu()->close();
}

}  // namespace
}  // namespace pictavo
