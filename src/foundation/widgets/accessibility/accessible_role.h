#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace pictavo {

// Makes `view` one accessible element with `role`, read as a single thing and not as its parts: the recording
// HUDs' card, meter and countdown, the editor's caption overlay.
void setAccessibleRole(QWidget* view, QAccessible::Role role);
// The element's value ("Paused, 00:12", "42%"); an empty text reads as no value.
void setAccessibleValue(QWidget* view, const QString& value);
QString accessibleValue(const QWidget* view);

}  // namespace pictavo
