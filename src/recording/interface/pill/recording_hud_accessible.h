#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace pictavo {

// Makes `view` one accessible element with `role`: the recording HUDs present a card, a meter or a
// countdown as a single thing a screen reader reads, not as its parts.
void setAccessibleRole(QWidget* view, QAccessible::Role role);
// The element's value ("Paused, 00:12", "42%"); an empty text reads as no value.
void setAccessibleValue(QWidget* view, const QString& value);
QString accessibleValue(const QWidget* view);

}  // namespace pictavo
