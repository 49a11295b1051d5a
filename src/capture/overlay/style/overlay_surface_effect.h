#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPixmap>
#include <QPointF>

#include <optional>

class QWidget;

namespace pictavo {

// How a heads-up surface is put on screen: its drop shadow, and the opacity, downward shift and scale that
// appearing animates. One per widget, made on first use. The shadow takes the shape of what the surface
// paints (for a bar, the rounded rectangle of its bounds), so a view holding several bars casts one shadow
// for them all; a child view's shadow would be cut off at its parent's edges.
class OverlaySurfaceEffect : public QGraphicsEffect {
  Q_OBJECT
  Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

 public:
  struct Shadow {
    QColor color;
    double cornerRadius = 0;  // of the surface; the shadow follows what it paints
    double blurRadius = 0;
    double offset = 0;  // downwards
    double opacity = 0;
    bool operator==(const Shadow&) const = default;
  };

  static OverlaySurfaceEffect* of(QWidget* view);
  static OverlaySurfaceEffect* find(const QWidget* view);

  const std::optional<Shadow>& shadow() const { return shadow_; }
  void setShadow(const std::optional<Shadow>& shadow);
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  double lift() const { return lift_; }
  double scale() const { return scale_; }
  // Moves the surface `lift` points down and scales it by `scale` about `anchor` (its centre when none).
  void setPlacement(double lift, double scale, std::optional<QPointF> anchor = std::nullopt);

 protected:
  QRectF boundingRectFor(const QRectF& rect) const override;
  void draw(QPainter* painter) override;

 private:
  explicit OverlaySurfaceEffect(QWidget* view);
  double shadowMargin() const;
  const QImage& shadowImage(const QPixmap& source, qreal scale);

  std::optional<Shadow> shadow_;
  double opacity_ = 1;
  double lift_ = 0;
  double scale_ = 1;
  std::optional<QPointF> anchor_;
  QImage cachedShadow_;
  qint64 cachedSource_ = 0;
  qreal cachedRatio_ = 0;
};

}  // namespace pictavo
