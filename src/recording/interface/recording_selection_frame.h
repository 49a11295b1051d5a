#pragma once

#include <QRectF>
#include <QWidget>

#include <array>
#include <optional>

class QPainterPath;

namespace pictavo {

// Dims everything outside the selection and draws its red ring, halo, handle dots and the dashed ring of a
// hovered window; it morphs from one rectangle to the next. Rectangles are in the view's coordinates (y
// down). Clicks pass through it.
class RecordingSelectionFrame : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double morph READ morph WRITE setMorph)

 public:
  struct Shape {
    QRectF rect;
    double radius = 0;
    bool handles = false;
    bool operator==(const Shape&) const = default;
  };

  explicit RecordingSelectionFrame(QWidget* parent = nullptr);

  const std::optional<Shape>& shape() const { return shape_; }
  void setShape(const std::optional<Shape>& shape, bool animated);
  const std::optional<QRectF>& hover() const { return hover_; }
  void setHover(const std::optional<QRectF>& hover);

  // A rounded rectangle with the same elements whatever its radius, so any two morph into each other.
  static QPainterPath roundedRect(const QRectF& rect, double radius);
  // The eight handle points in hit-test order: bottomLeft, bottom, bottomRight, right, topRight, top,
  // topLeft, left (bottom is the larger y here).
  static std::array<QPointF, 8> handlePoints(const QRectF& rect);

  double morph() const { return morph_; }
  void setMorph(double morph);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<Shape> shape_;
  std::optional<QRectF> hover_;
  // What is on screen while a morph runs: from `fromHole`/`fromRadius` towards the shape.
  QRectF fromHole_;
  double fromRadius_ = 0;
  QRectF hole_;
  double holeRadius_ = 0;
  double morph_ = 1;
  double ringOpacity_ = 1;
};

}  // namespace pictavo
