#pragma once

#include "foundation/theme/theme_color.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class QScreen;

namespace pictavo {

// Makes `view` fill `container`, inset by `insets` (left, top, right, bottom).
void pinEdges(QWidget* view, QWidget* container, QMargins insets = {});

// Fixes the given dimensions; a missing value leaves that dimension free.
void constrainSize(QWidget* view, std::optional<int> width, std::optional<int> height);

// Every descendant widget in depth-first pre-order (each child, then its descendants, then the next
// sibling); the view itself is not included.
QList<QWidget*> allSubviews(const QWidget* view);

// The first descendant (in allSubviews order) whose identifier is `identifier`, as a T; nullptr when none
// matches or when the first match is not a T (the search does not go on past it).
template <typename T>
T* firstSubview(const QWidget* view, const QString& identifier) {
  for (QWidget* child : allSubviews(view)) {
    if (child->objectName() == identifier) return qobject_cast<T*>(child);
  }
  return nullptr;
}

// Gives a view its dotted identifier as its object name only: a screen reader speaks its title or accessibleName.
void setIdentifier(QWidget* view, const QString& identifier);

// The appearance a view draws in: the one forced on it or its nearest ancestor (HUD surfaces are always
// dark), else the desktop's.
Appearance effectiveAppearance(const QWidget* view);
void forceAppearance(QWidget* view, std::optional<Appearance> appearance);
// The appearance forced on the view itself, not inherited; none when nothing is forced on it.
std::optional<Appearance> forcedAppearance(const QWidget* view);

// The first screen whose frame holds the pointer, else the primary screen; none without screens.
QScreen* screenUnderPointer();

// Where a new window of `size` goes on a screen's free area `room`, `frame` being what the desktop's window
// frame adds around it: centred, and smaller where it would not fit, so that every edge of the frame is on the
// screen (never smaller than `minimum`).
QRect placedWindowGeometry(QSize size, QSize minimum, QMargins frame, const QRect& room);
// Places a window that was never placed (neither moved by its owner nor shown) fully on the screen under the
// pointer; does nothing to any other window.
void placeOnScreenUnderPointer(QWidget* window);

}  // namespace pictavo
