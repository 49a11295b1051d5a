#include "foundation/widgets/accessibility/accessible_element.h"

#include "platform/testing/event_loop.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace pictavo {
namespace {

TEST(AccessibleElement, NamedActionsAreListedInOrderAndRunAfterTheAnswer) {
  QWidget card;
  setAccessibleRole(&card, QAccessible::Graphic);
  std::vector<QString> ran;
  setAccessibleActions(&card, {{QStringLiteral("Copy Image"), [&] { ran.push_back("copy"); }},
                               {QAccessibleActionInterface::showMenuAction(), [&] { ran.push_back("menu"); }}});
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&card)->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->actionNames(), (QStringList{"Copy Image", QAccessibleActionInterface::showMenuAction()}));
  actions->doAction(QStringLiteral("Copy Image"));
  EXPECT_TRUE(ran.empty()) << "a menu it opens must not hold the screen reader's call";
  EXPECT_TRUE(processEventsUntil([&] { return !ran.empty(); }));
  actions->doAction(QStringLiteral("Unknown"));
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(processEventsUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran, (std::vector<QString>{"copy", "menu"}));
}

// A picture is read as one thing, but a badge on it is an element of its own; a group keeps all its parts.
TEST(AccessibleElement, OnlyPartsThatAreElementsAreRead) {
  struct Row {
    QAccessible::Role role;
    int parts;
  };
  for (const Row& row : {Row{QAccessible::Graphic, 1}, Row{QAccessible::Button, 1}, Row{QAccessible::Grouping, 2}}) {
    QWidget view;
    setAccessibleRole(&view, row.role);
    auto* label = new QLabel(QStringLiteral("Title"), &view);
    auto* badge = new QWidget(&view);
    setAccessibleRole(badge, QAccessible::ProgressBar);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_EQ(element->childCount(), row.parts) << int(row.role);
    QAccessibleInterface* badgeElement = QAccessible::queryAccessibleInterface(badge);
    EXPECT_GE(element->indexOfChild(badgeElement), 0);
    EXPECT_EQ(element->child(element->indexOfChild(badgeElement)), badgeElement);
    if (row.parts == 1) { EXPECT_EQ(element->indexOfChild(QAccessible::queryAccessibleInterface(label)), -1); }
  }
}

}  // namespace
}  // namespace pictavo
