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
};

}  // namespace pictavo
