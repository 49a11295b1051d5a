#include "capture/overlay/hud/overlay_hud_button.h"
#include "capture/overlay/views/overlay_delay_menu.h"
#include "foundation/widgets/layout/view_tree.h"

#include <gtest/gtest.h>

namespace pictavo {
namespace {

OverlayHUDButton* row(const OverlayDelayMenu& menu, int seconds) {
  return firstSubview<OverlayHUDButton>(&menu, QStringLiteral("overlay.delay.%1").arg(seconds));
}

TEST(OverlayDelayMenuTest, RowsReadNoDelayThenThreeFiveTenFromTheTop) {
  OverlayDelayMenu menu(0);
  EXPECT_EQ(menu.size(), QSize(140, 134));
  EXPECT_EQ(menu.objectName(), "overlay.delayMenu");
  struct Case {
    int seconds;
    int top;
    const char* text;
  };
  const Case cases[] = {{0, 4, "No Delay"}, {3, 36, "3 Seconds"}, {5, 68, "5 Seconds"}, {10, 100, "10 Seconds"}};
  for (const Case& c : cases) {
    auto* button = row(menu, c.seconds);
    ASSERT_NE(button, nullptr) << c.seconds;
    EXPECT_EQ(button->geometry(), QRect(4, c.top, 132, 30));
    EXPECT_EQ(button->text(), c.text);
    EXPECT_EQ(button->label(), c.text);
    EXPECT_EQ(button->tag(), c.seconds);
    EXPECT_EQ(button->symbol().has_value(), c.seconds == 0) << "only the selected row has the check mark";
  }
}

TEST(OverlayDelayMenuTest, AnUnknownSelectionChecksNothing) {
  OverlayDelayMenu menu(7);
  for (int seconds : OverlayDelayMenu::choices) EXPECT_FALSE(row(menu, seconds)->symbol().has_value());
}

TEST(OverlayDelayMenuTest, ClicksReportTheRowsSeconds) {
  OverlayDelayMenu menu(3);
  row(menu, 10)->click();  // nothing set: nothing happens
  std::vector<int> chosen;
  menu.onSelect = [&](int seconds) { chosen.push_back(seconds); };
  row(menu, 10)->click();
  row(menu, 0)->click();
  EXPECT_EQ(chosen, (std::vector<int>{10, 0}));
  EXPECT_TRUE(row(menu, 3)->symbol().has_value()) << "the menu does not change itself";
}

}  // namespace
}  // namespace pictavo
