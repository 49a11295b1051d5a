#pragma once

#include "platform/display/display_server.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>
#include <vector>

namespace pictavo::display {

// The one place where the model's coordinates meet X11's.
//
// The model keeps points with the origin at the bottom-left corner of the primary screen, y up. X11 and Qt's
// native side use root-window pixels, origin top-left, y down. In between sits Qt's logical space (points,
// top-left, y down): as Qt does on X11, each screen keeps its native top-left corner and its size is divided
// by the screen's scale. Rectangles spanning screens take the scale of the screen they overlap most.
class DesktopCoordinates {
 public:
  struct Screen {
    Monitor monitor;
    double scale = 1.0;  // device pixels per point
  };

  DesktopCoordinates() = default;
  explicit DesktopCoordinates(std::vector<Screen> screens);

  // The monitors of `server` with the scales Qt gives its screens (matched by name; 1 without Qt).
  static DesktopCoordinates current(DisplayServer& server);

  const std::vector<Screen>& screens() const { return screens_; }
  // The primary screen's height in points (the first screen when none is primary; 0 without screens).
  double primaryHeight() const;

  // Root pixels to model points and back.
  QRectF toPoints(const QRect& pixels) const;
  QRect toPixels(const QRectF& points) const;
  QPointF toPoints(const QPoint& pixel) const;

  // A screen's frame in model points.
  QRectF frame(const Screen& screen) const;
  // Model points in Qt's logical space (points, top-left origin, y down) below a primary screen `primaryHeight`
  // points high.
  static QRectF logicalRect(const QRectF& points, double primaryHeight);
  const Screen* screenWithId(std::uint32_t id) const;

 private:
  QRectF toLogical(const QRect& pixels) const;
  QRect toNative(const QRectF& logical) const;
  const Screen* screenForNative(const QRect& pixels) const;
  const Screen* screenForLogical(const QRectF& logical) const;
  QRectF logicalFrame(const Screen& screen) const;

  std::vector<Screen> screens_;
};

}  // namespace pictavo::display
