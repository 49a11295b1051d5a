#pragma once

#include <QImage>
#include <QMimeData>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

namespace pictavo {

// The drag-out of a capture from any quick-panel view: it starts once the pointer has moved more than
// 3 points from the press, offers the copy operation only and shows the capture at most 220 points long.
namespace QuickCaptureDrag {

inline constexpr double threshold = 3;
using Writer = std::function<std::unique_ptr<QMimeData>()>;

bool movedBeyond(QPointF press, QPointF now, double distance = threshold);
// Runs the drag; true when a target took the copy.
bool begin(QWidget* from, std::unique_ptr<QMimeData> writer, const std::optional<QImage>& image);

}  // namespace QuickCaptureDrag
}  // namespace pictavo
