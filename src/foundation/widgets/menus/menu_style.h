#pragma once

class QAction;
class QMenu;
class QWidget;

namespace pictavo {

// The kit's look for menus: the theme's fill, text and highlight in the appearance of the view a menu belongs
// to (a popup is a window of its own, which the desktop's palette would paint), and a destructive item
// ("Delete Screenshot") in the danger colour, so it never reads like "Close" beside it.
namespace MenuStyle {

void markDanger(QAction* item);
bool isDanger(const QAction* item);
// Gives `menu` that look in the appearance of `source` (the menu's own without one); marked items are white
// while highlighted.
void apply(QMenu* menu, const QWidget* source);
// From now on every menu and drop-down list takes that look as it shows: a menu from the widget `apply` gave it,
// else from the window it opens over (the widget it belongs to), in the appearance of that moment, so a dark
// window's menus and lists are dark too, and a menu made before a switch to dark shows dark after it.
void followOwners();

}  // namespace MenuStyle
}  // namespace pictavo
