#pragma once

class QAction;
class QMenu;

namespace pictavo {

// The kit's look for menu items that a plain menu cannot give: a destructive item ("Delete Screenshot") is
// drawn in the theme's danger colour, so it never reads like "Close" beside it. Any menu can use it.
namespace MenuStyle {

void markDanger(QAction* item);
bool isDanger(const QAction* item);
// Draws `menu`'s marked items in Theme::dangerText of the menu's appearance (white while highlighted).
void apply(QMenu* menu);

}  // namespace MenuStyle
}  // namespace pictavo
