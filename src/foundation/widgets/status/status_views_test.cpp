#include "foundation/widgets/status/status_views.h"

#include "foundation/widgets/symbols/symbol_view.h"

#include <QAccessible>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>

namespace pictavo {
namespace {

// Read by a screen reader: a role, and not left out as a decoration.
bool isElement(QWidget* view) {
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(view);
  return element && element->role() != QAccessible::NoRole && !element->state().invisible;
}

TEST(StatusViewsTest, EachViewReadsWithItsRoleOrIsLeftToTheControlBesideIt) {
  KeyCapView cap(QStringLiteral("⌘K"));
  ThumbnailView thumbnail(8);
  thumbnail.setAccessibilityText(QStringLiteral("Screenshot of a window"));
  IconTile tile(QStringLiteral("photo"));
  SearchBox search(QStringLiteral("Search captures"), QStringLiteral("Ctrl+F"));
  for (QWidget* shown : std::initializer_list<QWidget*>{&cap, &thumbnail, &tile, &search}) shown->show();
  struct Case {
    const char* what;
    QWidget* view;
    bool element;
    QAccessible::Role role;
  };
  const Case cases[] = {
      {"a key cap", &cap, true, QAccessible::StaticText},
      {"a thumbnail", &thumbnail, true, QAccessible::Graphic},
      {"an icon tile", &tile, false, QAccessible::NoRole},
      {"the search field", search.findChild<QLineEdit*>(), true, QAccessible::EditableText},
      {"the search box's magnifier", search.findChild<SymbolView*>(), false, QAccessible::NoRole},
      {"the search box's key cap", search.findChild<KeyCapView*>(), false, QAccessible::NoRole},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.view, nullptr) << c.what;
    EXPECT_EQ(isElement(c.view), c.element) << c.what;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c.view)->role(), c.role) << c.what;
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&cap)->text(QAccessible::Name), QStringLiteral("⌘K"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&thumbnail)->text(QAccessible::Name),
            QStringLiteral("Screenshot of a window"));
}

}  // namespace
}  // namespace pictavo
