#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractSlider;
class QWidget;

namespace pictavo {

// Makes `view` one accessible element with `role`: a card, a meter, a countdown, an upload badge or a caption
// line is read as a single thing by a screen reader, not as its parts; a part that is an element of its own (a
// badge on a picture) and a field typed into are still read. A container role (tool bar, tab group, pop-up menu,
// dialog for a popover, grouping) holds all its parts but hidden ones. The element's name is the view's accessible
// name.
void setAccessibleRole(QWidget* view, QAccessible::Role role);

// Keeps `view` out of what a screen reader reads: a picture or key cap that only decorates the control beside it,
// which carries the name. It reads as no role, hidden, and holds no parts.
void setAccessibilityHidden(QWidget* view);

// A named action of an element: Qt's press or show-menu, or a name of its own ("Copy Image").
struct AccessibleAction {
  QString name;
  std::function<void()> perform;
};
// The actions a screen reader lists for an element made by `setAccessibleRole`, in this order. Each answers at
// once as performed and runs on the next turn of the event loop, so one that opens a menu or a window never
// holds the screen reader waiting.
void setAccessibleActions(QWidget* view, std::vector<AccessibleAction> actions);
// The same rule for an accessible interface of a view's own: the names of `actions` in order, and the one named
// `name` answered at once and run on the next turn while `view` lives; false when none is so named.
QStringList accessibleActionNames(const std::vector<AccessibleAction>& actions);
bool performAccessibleAction(QWidget* view, const std::vector<AccessibleAction>& actions, const QString& name);
// The element's value ("Paused, 00:12", "42%"); an empty text reads as no value.
void setAccessibleValue(QWidget* view, const QString& value);
QString accessibleValue(const QWidget* view);
// A progress indicator's value: `percent` (0 to 100) as its number, `text` ("42%") as its value text.
void setAccessibleProgress(QWidget* view, double percent, const QString& text);
// A slider read in a person's units ("150" for 150 %, "2.0" for a 2× zoom) rather than its steps: its position p
// reads as `value(p)` over the value interface, its ends as the values of its ends, and a value a screen reader
// sets moves it to the position whose value is nearest. Makes the slider one element with the slider role.
void setAccessibleSliderValue(QAbstractSlider* slider, std::function<double(int position)> value);

}  // namespace pictavo
