#include "capture/engine/screen_geometry.h"

#include "capture/engine/screen_info.h"

#include <cmath>
#include <vector>

namespace pictavo::ScreenGeometry {

double mainScreenHeight() {
  std::vector<QRectF> frames;
  for (const ScreenInfo& screen : ScreenInfo::all()) frames.push_back(screen.frame);
  return mainScreenHeight(frames);
}

double mainScreenHeight(std::span<const QRectF> frames) {
  for (const QRectF& frame : frames) {
    if (frame.x() == 0 && frame.y() == 0) return frame.height();
  }
  return frames.empty() ? 0.0 : frames.front().height();
}

QRectF flipped(const QRectF& rect, double height) {
  return QRectF(rect.x(), height - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPointF flipped(const QPointF& point, double height) { return QPointF(point.x(), height - point.y()); }

std::optional<std::size_t> screenIndex(const QPointF& point, std::span<const QRectF> frames) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const QRectF& f = frames[i];
    if (f.left() <= point.x() && point.x() < f.left() + f.width() && f.top() < point.y() &&
        point.y() <= f.top() + f.height()) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<QImage> crop(const QImage& image, const QRectF& s, const QSizeF& displaySize) {
  const double w = displaySize.width();
  const double h = displaySize.height();
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  const double sx = image.width() / w;
  const double sy = image.height() / h;
  const double maxX = s.x() + s.width();
  const double maxY = s.y() + s.height();
  const double left = std::floor(s.x() * sx + 0.01);
  const double top = std::floor((h - maxY) * sy + 0.01);
  const double right = std::ceil(maxX * sx - 0.01);
  const double bottom = std::ceil((h - s.y()) * sy - 0.01);
  const double x0 = std::max(left, 0.0);
  const double y0 = std::max(top, 0.0);
  const double x1 = std::min(right, double(image.width()));
  const double y1 = std::min(bottom, double(image.height()));
  if (!(x1 - x0 >= 1) || !(y1 - y0 >= 1)) return std::nullopt;
  return image.copy(QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)));
}

}  // namespace pictavo::ScreenGeometry
