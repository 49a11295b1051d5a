#pragma once

#include "foundation/theme/theme_color.h"

#include <QRect>
#include <QString>

class QPainter;

namespace pictavo {

// A day header of the History grid or list, painted rather than built from views.
namespace LibrarySectionHeader {

// "Today · 12"; nothing for an empty title.
void paint(QPainter& painter, const QRect& bounds, const QString& title, int count, const Appearance& appearance,
           int leading);
// What a screen reader says: "Today, 12 captures".
QString accessibilityLabel(const QString& title, int count);

}  // namespace LibrarySectionHeader
}  // namespace pictavo
