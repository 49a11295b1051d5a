#include "library/library_collection_view.h"

#include "mainui/test_input.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

using namespace pictavo::testing;

class LibraryCollectionViewTest : public ::testing::Test {
 protected:
  LibraryCollectionViewTest() {
    LibraryViewController::Section today{QStringLiteral("Today"), {}};
    for (int i = 0; i < 6; ++i) {
      CaptureEntry& e = entries.emplace_back();
      e.id = QUuid::createUuid();
      e.title = QStringLiteral("Shot %1").arg(i);
    }
    for (const auto& e : entries) today.entries.push_back(&e);
    sections.push_back(today);
    positions = LibraryViewController::positions(sections);
    grid.resize(700, 500);
    grid.show();
    grid.setSections(&sections, &positions);
    grid.selectionDidChange = [this](const std::set<QUuid>& ids) { reported = ids; };
    grid.onOpen = [this] { ++opens; };
    grid.onQuickLook = [this] { ++quickLooks; };
    grid.onDelete = [this] { ++deletes; };
    grid.menuProvider = [this]() -> QMenu* {
      ++menus;
      return nullptr;
    };
  }
  QUuid id(int i) const { return entries[i].id; }
  void rightClick(QPoint point) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, grid.viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(grid.viewport(), &event);
  }

  std::vector<CaptureEntry> entries;
  LibraryCollectionView::Sections sections;
  QHash<QUuid, int> positions;
  LibraryCollectionView grid;
  std::set<QUuid> reported;
  int opens = 0, quickLooks = 0, deletes = 0, menus = 0;
};

TEST_F(LibraryCollectionViewTest, KeysReachTheirHooksAndShiftSpaceIsNoQuickLook) {
  sendKey(&grid, Qt::Key_Return);
  sendKey(&grid, Qt::Key_Enter, Qt::KeypadModifier);
  sendKey(&grid, Qt::Key_Space);
  sendKey(&grid, Qt::Key_Space, Qt::ShiftModifier);
  sendKey(&grid, Qt::Key_Delete);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(quickLooks, 1);
  EXPECT_EQ(deletes, 1);
  bool asked = false;
  grid.onEscape = [&] {
    asked = true;
    return false;
  };
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&grid, &escape);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(escape.isAccepted());  // passed on
}

TEST_F(LibraryCollectionViewTest, ClicksSelectToggleAndExtendAsTheModeSays) {
  const QPoint first = grid.visualRect(id(0)).center();
  const QPoint third = grid.visualRect(id(2)).center();
  sendClick(grid.viewport(), first);
  EXPECT_EQ(reported, std::set<QUuid>{id(0)});
  sendClick(grid.viewport(), third, Qt::ShiftModifier);
  EXPECT_EQ(reported, (std::set<QUuid>{id(0), id(1), id(2)}));
  sendClick(grid.viewport(), grid.visualRect(id(1)).center(), Qt::ControlModifier);
  EXPECT_EQ(reported, (std::set<QUuid>{id(0), id(2)}));
  grid.togglesOnClick = true;
  sendClick(grid.viewport(), first);
  EXPECT_EQ(reported, std::set<QUuid>{id(2)});
  // A click on empty space clears the selection.
  sendClick(grid.viewport(), QPoint(5, 490));
  EXPECT_TRUE(reported.empty());
}

TEST_F(LibraryCollectionViewTest, ARightClickSelectsItsTileFirstAndEmptySpaceHasNoMenu) {
  grid.setSelection({id(0)});
  rightClick(grid.visualRect(id(3)).center());
  EXPECT_EQ(reported, std::set<QUuid>{id(3)});
  EXPECT_EQ(menus, 1);
  grid.togglesOnClick = true;
  rightClick(grid.visualRect(id(4)).center());
  EXPECT_EQ(reported, (std::set<QUuid>{id(3), id(4)}));
  rightClick(QPoint(5, 490));
  EXPECT_EQ(menus, 2);
}

}  // namespace
}  // namespace pictavo
