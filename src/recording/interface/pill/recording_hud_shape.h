#pragma once

#include <QRegion>

class QWidget;

namespace pictavo {

// The X window shape of a floating recording display. Without a compositing manager a translucent window
// paints black, so the window is cut to `visible`; its input is cut to `clickable` either way, so that
// clicks on the see-through margin and on passive cards reach the windows below. Both regions are in
// `view`'s coordinates; nothing happens until `view` sits in a top-level window of its own.
namespace RecordingHUDShape {

void apply(QWidget* view, const QRegion& visible, const QRegion& clickable);
// The region a rounded outline covers, for `apply`.
QRegion region(const class QPainterPath& path);

}  // namespace RecordingHUDShape
}  // namespace pictavo
