#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <array>
#include <optional>

namespace pictavo {

// Full-width and full-height lines through the pointer: a one-pixel light line inside a three-pixel dark
// band, visible on any content. Never takes the mouse. Points are the canvas's, y up.
class OverlayCrosshair : public QWidget {
 public:
  explicit OverlayCrosshair(QWidget* parent = nullptr);

  // Hides the view without a point; else snaps the point down to the device-pixel grid of `scale`.
  void update(std::optional<QPointF> point, double scale);

  // Element 0 vertical, element 1 horizontal, in the view's own y-up points.
  const std::array<QRectF, 2>& edges() const { return edges_; }
  const std::array<QRectF, 2>& lines() const { return lines_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<QRectF, 2> edges_;
  std::array<QRectF, 2> lines_;
};

}  // namespace pictavo
