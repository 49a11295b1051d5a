#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace pictavo {

// Makes `view` one accessible element with `role`: a card, a meter, a countdown, an upload badge or a caption
// line is read as a single thing by a screen reader, not as its parts; a tool bar and a group keep theirs.
void setAccessibleRole(QWidget* view, QAccessible::Role role);
// The element's value ("Paused, 00:12", "42%"); an empty text reads as no value.
void setAccessibleValue(QWidget* view, const QString& value);
QString accessibleValue(const QWidget* view);
// A progress indicator's value: `percent` (0 to 100) as its number, `text` ("42%") as its value text.
void setAccessibleProgress(QWidget* view, double percent, const QString& text);

}  // namespace pictavo
