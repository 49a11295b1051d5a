#include "foundation/theme/color_code.h"
#include "foundation/widgets/buttons/ob_button.h"
#include "foundation/widgets/layout/view_tree.h"
#include "foundation/widgets/label/label.h"
#include "mainui/action_menu.h"
#include "mainui/clickable_card.h"
#include "mainui/main_ui.h"
#include "mainui/nav_row.h"
#include "mainui/permission_summary.h"

#include "foundation/widgets/surfaces/card_view.h"
#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QPainterPath>
#include <QApplication>
#include "mainui/test_input.h"

#include <gtest/gtest.h>

namespace pictavo::MainUI {
namespace {

using namespace pictavo::testing;

TEST(PressableViewTest, ReturnSpaceAndKeypadEnterPressARowAndTabStopsOnIt) {
  QWidget window;
  auto* first = new NavRow(std::nullopt, "Home", 36, &window);
  auto* row = new NavRow(QStringLiteral("clock"), "History", 36, &window);
  row->move(0, 40);
  int clicks = 0;
  row->onClick = [&] { ++clicks; };
  window.show();
  QApplication::setActiveWindow(&window);
  first->setFocus();
  sendKey(first, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), row);
  sendKey(row, Qt::Key_Return);
  sendKey(row, Qt::Key_Space);
  sendKey(row, Qt::Key_Enter, Qt::KeypadModifier);
  sendKey(row, Qt::Key_A);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(row->focusRingPath().boundingRect(), QRectF(row->rect()));
}

TEST(PressableViewTest, AScreenReaderPressActivatesTheView) {
  NavRow row(std::nullopt, "History", 36);
  int clicks = 0;
  row.onClick = [&] { ++clicks; };
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&row);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // Answered at once; the press comes on the next turn.
  EXPECT_EQ(clicks, 0);
  ASSERT_TRUE(processEventsUntil([&] { return clicks == 1; }));
}

TEST(NavRowTest, ReleasingOutsideTheRowDoesNotClick) {
  NavRow row(std::nullopt, "History", 36);
  row.resize(200, 36);
  int clicks = 0;
  row.onClick = [&] { ++clicks; };
  sendMouse(&row, QEvent::MouseButtonPress, QPoint(10, 10));
  sendMouse(&row, QEvent::MouseButtonRelease, QPoint(10, 60));
  EXPECT_EQ(clicks, 0);
  sendMouse(&row, QEvent::MouseButtonPress, QPoint(10, 10));
  sendMouse(&row, QEvent::MouseButtonRelease, QPoint(190, 30));
  EXPECT_EQ(clicks, 1);
}

TEST(NavRowTest, TrailingTextJoinsTheAccessibilityLabelAndSelectionWinsOverHover) {
  NavRow row(std::nullopt, "History", 36);
  row.setTrailingText(QStringLiteral("3"));
  EXPECT_EQ(row.accessibleName(), "History, 3");
  EXPECT_FALSE(row.trailing()->isHidden());
  row.setTrailingText(std::nullopt);
  EXPECT_EQ(row.accessibleName(), "History");
  EXPECT_TRUE(row.trailing()->isHidden());

  EXPECT_FALSE(row.currentFill().has_value());
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&row, &enter);
  EXPECT_EQ(row.currentFill(), hoverRowFill().resolve());
  row.setSelected(true);
  row.applyState();
  EXPECT_EQ(row.currentFill(), selectedRowFill().resolve());
  EXPECT_EQ(row.accessibleDescription(), "Selected");
}

TEST(PermissionSummaryTest, NotReadyIgnoresItsBodyAndTabWhileTheAllowButtonWorks) {
  PermissionSummary summary;
  int clicks = 0;
  int allows = 0;
  summary.onClick = [&] { ++clicks; };
  summary.onAllow = [&] { ++allows; };
  summary.update(false, true);
  EXPECT_FALSE(summary.ready());
  EXPECT_EQ(summary.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(summary.cornerRadius(), 12);
  EXPECT_EQ(summary.fillColor(), Theme::warningSoft().resolve());
  EXPECT_TRUE(summary.toolTip().isEmpty());
  summary.activate();
  summary.allowButton()->click();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(allows, 1);

  summary.update(true, false);
  EXPECT_TRUE(summary.ready());
  EXPECT_NE(summary.focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(summary.cornerRadius(), 10);
  EXPECT_EQ(summary.detail()->text(), "Accessibility off");
  EXPECT_EQ(summary.toolTip(), "Open Permissions settings");
  EXPECT_TRUE(summary.allowButton()->isHidden());
  EXPECT_FALSE(summary.badge()->isHidden());
  summary.activate();
  EXPECT_EQ(clicks, 1);
}

TEST(PermissionSummaryTest, DetailWrapsAtTheSidebarWidthLessTheBadge) {
  PermissionSummary summary;
  summary.show();
  summary.resize(216, 120);
  summary.update(true, true);
  EXPECT_EQ(summary.detail()->preferredMaxLayoutWidth(), 154);
  summary.update(false, true);
  EXPECT_EQ(summary.detail()->preferredMaxLayoutWidth(), 164);
}

TEST(ClickableCardTest, ADisabledCardNeitherHighlightsNorClicks) {
  ClickableCard card;
  card.resize(100, 60);
  int clicks = 0;
  card.onClick = [&](ClickableCard* c) { clicks += c == &card; };
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&card, &enter);
  EXPECT_EQ(card.currentFill(), Theme::controlSurfaceHover().resolve());
  sendClick(&card, QPoint(50, 30));
  card.activate();
  EXPECT_EQ(clicks, 2);

  card.setCardEnabled(false);
  EXPECT_EQ(card.currentFill(), Theme::controlSurface().resolve());
  sendClick(&card, QPoint(50, 30));
  card.activate();
  EXPECT_EQ(clicks, 2);
  card.setRadius(20);
  EXPECT_EQ(card.focusRadius(), 20);
}

TEST(MainUITest, SectionTitleShowsUpperCaseAndReadsTheTextUnchanged) {
  std::unique_ptr<Label> title(sectionTitle("Recent captures"));
  EXPECT_EQ(title->text(), "RECENT CAPTURES");
  EXPECT_EQ(title->accessibleName(), "Recent captures");
}

TEST(ActionMenuTest, ItemsRunTheirClosuresForAsLongAsTheMenuLives) {
  int runs = 0;
  {
    ActionMenu menu;
    QAction* item = menu.add("Copy", QStringLiteral("doc.on.doc"), QStringLiteral("library.copy"), [&] { ++runs; });
    EXPECT_EQ(item->objectName(), "library.copy");
    EXPECT_FALSE(item->icon().isNull());
    QAction* plain = menu.add("Unknown symbol", QStringLiteral("no.such.symbol"), std::nullopt, [&] { runs += 10; });
    EXPECT_TRUE(plain->icon().isNull());
    item->trigger();
    plain->trigger();
  }
  EXPECT_EQ(runs, 11);
}

// A menu shows its item's text as given: "&" is not taken for a mnemonic mark (iconText is the text as shown).
TEST(ActionMenuTest, AnAmpersandIsShown) {
  ActionMenu menu;
  EXPECT_EQ(menu.add("Edit & Export…", std::nullopt, std::nullopt, [] {})->iconText(), "Edit & Export…");
}

// A menu takes the appearance of the view it opens from: a dark window's menu is dark on a light desktop.
TEST(PressableViewTest, AMenuOpensInTheAppearanceOfItsView) {
  SystemAppearance::setCurrent({.dark = false});
  for (const bool dark : {false, true}) {
    QWidget window;
    forceAppearance(&window, Appearance{dark, false});
    window.show();
    auto* menu = new ActionMenu;
    menu->add(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), std::nullopt, [] {});
    popUpMenu(menu, &window, window.mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    const QImage picture = menu->grab().toImage();
    const QColor fill = picture.pixelColor(picture.width() - 3, picture.height() / 2);
    EXPECT_EQ(ColorCode::luminance(fill) < 0.5, dark) << fill.name().toStdString();
    const QColor ink = menu->palette().color(QPalette::Text);
    EXPECT_GE(ColorCode::contrastRatio(ink, fill), 4.5) << ink.name().toStdString() << " on " << fill.name().toStdString();
    menu->close();
    QApplication::processEvents();
  }
}

}  // namespace
}  // namespace pictavo::MainUI
