#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace pictavo {

// Where the annotation tool bar floats beside a locked selection (canvas points, y up): below it when there
// is room, else above it (clear of the size chip), else inside it near its bottom edge.
struct ToolbarPlacement {
  QPointF origin;
  bool styleBarAbove = false;

  static ToolbarPlacement place(const QRectF& bounds, const QRectF& selection, QSizeF toolbarSize,
                                double mainBarWidth, const std::optional<QRectF>& sizeChip);

  // Where a tool bar button's tooltip goes: on the far side of the main bar from the style bar, flipped
  // when it would leave the canvas, and kept 4 points inside it sideways.
  static QPointF tooltipOrigin(const QRectF& bounds, const QRectF& mainBar, double buttonX, QSizeF tooltipSize,
                               bool styleBarAbove);
};

}  // namespace pictavo
