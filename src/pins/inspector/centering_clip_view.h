#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pictavo {

// Keeps a picture smaller than the visible area centred in it at any zoom: the visible rectangle (canvas
// units, origin bottom-left) is moved so that the picture sits in its middle along each axis where it is
// the smaller one; larger axes scroll as proposed.
namespace CenteringClipView {
QRectF constrainBoundsRect(QRectF proposed, std::optional<QSizeF> document);
}

}  // namespace pictavo
