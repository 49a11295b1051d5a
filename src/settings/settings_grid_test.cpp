#include "settings/settings_grid.h"

#include "settings/settings_ui.h"

#include <gtest/gtest.h>

#include <memory>

namespace pictavo {
namespace {

TEST(SettingsGridTest, ColumnsFollowTheWidthAndNeverOutnumberTheGroups) {
  struct Case {
    double width;
    int groups;
    int columns;
  };
  const Case cases[] = {{783, 2, 1}, {784, 2, 2}, {1187, 3, 2}, {1188, 3, 3}, {1188, 2, 2}, {3000, 1, 1}, {3000, 0, 1}, {0, 5, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(SettingsGrid::columnCount(c.width, c.groups), c.columns) << c.width << " wide, " << c.groups << " groups";
}

TEST(SettingsGridTest, EachGroupGoesToTheShortestColumnTheLeftmostOnATie) {
  using Columns = std::vector<std::vector<int>>;
  EXPECT_EQ(SettingsGrid::place({300, 100, 100}, 2), (Columns{{0}, {1, 2}}));
  EXPECT_EQ(SettingsGrid::place({100, 100, 100}, 2), (Columns{{0, 2}, {1}}));
  EXPECT_EQ(SettingsGrid::place({50, 400, 10, 10}, 3), (Columns{{0}, {1}, {2, 3}}));
  EXPECT_EQ(SettingsGrid::place({300, 100, 100}, 1), (Columns{{0, 1, 2}}));
}

TEST(SettingsGridTest, ColumnsStopAtTheirWidestAndStayAtTheLeadingEdge) {
  EXPECT_EQ(SettingsGrid::columnWidth(2000, 2, 680), 680);
  EXPECT_EQ(SettingsGrid::columnWidth(800, 2, 680), 388);
}

TEST(SettingsGridTest, ResizingPastTheRuleRearrangesTheGroups) {
  QList<QWidget*> groups;
  for (int i = 0; i < 3; ++i) groups << SettingsUI::group(QStringLiteral("Group %1").arg(i), nullptr, {SettingsUI::row(QStringLiteral("Row"))});
  SettingsGrid grid(groups, 680);
  int arranged = 0;
  grid.onArrange = [&] { ++arranged; };
  grid.show();
  grid.resize(783, 600);
  EXPECT_EQ(grid.columns().size(), 1u);
  grid.resize(784, 600);
  EXPECT_EQ(grid.columns().size(), 2u);
  EXPECT_GT(groups[1]->x(), groups[0]->x());
  grid.resize(900, 600);  // same count: nothing moves between columns
  EXPECT_EQ(arranged, 1);
  grid.resize(1188, 600);
  EXPECT_EQ(grid.columns().size(), 3u);
}

}  // namespace
}  // namespace pictavo
