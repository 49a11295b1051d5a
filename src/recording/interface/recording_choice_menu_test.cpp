#include "recording/interface/recording_choice_menu.h"

#include "capture/overlay/hud/overlay_hud_button.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using Row = RecordingChoiceMenu::Row;

TEST(RecordingChoiceMenuTest, TitleRowsDividerThenFooterFromTheTop) {
  std::vector<Row> rows{{"A", true, "rec.menu.a"}, {"B", false, "rec.menu.b"}, {"F", false, "rec.menu.f", false, true}};
  RecordingChoiceMenu menu(QStringLiteral("Camera"), rows, QStringLiteral("rec.menu.camera"), 220);
  const auto& b = menu.buttons();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(menu.size(), QSize(220, 4 + 30 + 9 + 30 + 30 + 24 + 4));
  EXPECT_EQ(b[0]->geometry(), QRect(4, 28, 212, 30));
  EXPECT_EQ(b[1]->geometry(), QRect(4, 58, 212, 30));
  EXPECT_EQ(b[2]->geometry(), QRect(4, 97, 212, 30));
  ASSERT_TRUE(menu.dividerY());
  // The divider line lies on the footer's top edge, 9 points under B.
  EXPECT_DOUBLE_EQ(*menu.dividerY() + 4, b[2]->geometry().top());
  EXPECT_EQ(b[2]->geometry().top() - b[1]->geometry().bottom() - 1, 9);
}

TEST(RecordingChoiceMenuTest, WidthIsTheMinimumUpToTheCap) {
  RecordingChoiceMenu shortMenu(std::nullopt, {{"On", false, "rec.menu.x"}}, QStringLiteral("rec.menu.short"), 170);
  EXPECT_EQ(shortMenu.width(), 170);
  EXPECT_EQ(shortMenu.height(), 4 + 30 + 4);
  RecordingChoiceMenu wide(std::nullopt, {{QString(200, QChar('W')), false, "rec.menu.w"}}, QStringLiteral("rec.menu.wide"), 170);
  EXPECT_EQ(wide.width(), 320);
}

TEST(RecordingChoiceMenuTest, LevelReachesOnlyRowsThatShowIt) {
  int chosen = -1;
  std::vector<Row> rows{{"None", false, "rec.menu.mic.none", false, false, [&] { chosen = 0; }},
                        {"Mic", true, "rec.menu.mic.one", true, false, [&] { chosen = 1; }}};
  RecordingChoiceMenu menu(QStringLiteral("Microphone"), rows, QStringLiteral("rec.menu.microphone"), 220);
  menu.setLevel(0.5f);
  EXPECT_FALSE(menu.buttons()[0]->level().has_value());
  EXPECT_EQ(menu.buttons()[1]->level(), 0.5f);
  menu.buttons()[1]->click();
  EXPECT_EQ(chosen, 1);
  menu.choose(7);
  menu.choose(-1);
  EXPECT_EQ(chosen, 1);
}

// A device menu reads as a menu of menu items, the chosen device checked and no other.
TEST(RecordingChoiceMenuTest, RowsAreMenuItemsWithOnlyTheChosenOneChecked) {
  std::vector<Row> rows{{"No Camera", false, "rec.menu.camera.none"},
                        {"Built-in Camera", true, "rec.menu.camera.one"},
                        {"USB Camera", false, "rec.menu.camera.two"}};
  RecordingChoiceMenu menu(QStringLiteral("Camera"), rows, QStringLiteral("rec.menu.camera"), 220);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&menu);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->role(), QAccessible::PopupMenu);
  std::vector<bool> checked;
  for (const OverlayHUDButton* button : menu.buttons()) {
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(const_cast<OverlayHUDButton*>(button));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::MenuItem) << button->text().toStdString();
    EXPECT_TRUE(row->state().checkable);
    EXPECT_GE(list->indexOfChild(row), 0) << "a row of the menu";
    checked.push_back(row->state().checked);
  }
  EXPECT_EQ(checked, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace pictavo
