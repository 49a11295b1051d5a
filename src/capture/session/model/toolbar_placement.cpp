#include "capture/session/model/toolbar_placement.h"

#include <algorithm>
#include <cmath>

namespace pictavo {

namespace {
constexpr double toolbarMargin = 8;
constexpr double mainBarHeight = 40;
constexpr double fullToolbarHeight = 82;
constexpr double chipClearance = 6;
constexpr double tooltipInset = 4;
constexpr double tooltipGap = 10;
}  // namespace

ToolbarPlacement ToolbarPlacement::place(const QRectF& bounds, const QRectF& selection, QSizeF toolbarSize,
                                         double mainBarWidth, const std::optional<QRectF>& sizeChip) {
  const double roomBelow = selection.y() - toolbarMargin;
  const double roomAbove = bounds.y() + bounds.height() - (selection.y() + selection.height()) - toolbarMargin;
  const bool below = roomBelow >= fullToolbarHeight + toolbarMargin ||
                     (roomBelow >= roomAbove && roomBelow >= mainBarHeight + toolbarMargin);
  ToolbarPlacement placement;
  placement.styleBarAbove = !below;
  const double x = std::max(toolbarMargin, std::min(bounds.width() - toolbarSize.width() - toolbarMargin,
                                                    selection.x() + selection.width() - mainBarWidth));
  double y = 0;
  if (below) {
    y = selection.y() - toolbarMargin - toolbarSize.height();
  } else if (roomAbove >= mainBarHeight + toolbarMargin) {
    y = selection.y() + selection.height() + toolbarMargin;
    if (sizeChip && sizeChip->intersects(QRectF(QPointF(x, y), toolbarSize))) {
      y = sizeChip->y() + sizeChip->height() + chipClearance;
    }
  } else {
    placement.styleBarAbove = true;
    y = selection.y() + toolbarMargin;
  }
  y = std::clamp(y, toolbarMargin, std::max(toolbarMargin, bounds.height() - toolbarSize.height() - toolbarMargin));
  placement.origin = QPointF(std::round(x), std::round(y));
  return placement;
}

QPointF ToolbarPlacement::tooltipOrigin(const QRectF& bounds, const QRectF& mainBar, double buttonX,
                                        QSizeF tooltipSize, bool styleBarAbove) {
  const double x = std::max(tooltipInset, std::min(bounds.x() + bounds.width() - tooltipSize.width() - tooltipInset, buttonX));
  const double underBar = mainBar.y() - tooltipGap - tooltipSize.height();
  const double overBar = mainBar.y() + mainBar.height() + tooltipGap;
  double y = styleBarAbove ? underBar : overBar;
  if (y < tooltipInset || y + tooltipSize.height() > bounds.y() + bounds.height() - tooltipInset) {
    y = styleBarAbove ? overBar : underBar;
  }
  return QPointF(x, y);
}

}  // namespace pictavo
