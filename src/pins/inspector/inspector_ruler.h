#pragma once

#include <QPointer>
#include <QWidget>

namespace pictavo {

class PixelInspectorCanvas;

// The pixel ruler along the top (columns) or the left (rows from the top) of the inspected picture; dragging
// out of it lays a guide. Draws only the ticks of the visible range.
class InspectorRuler : public QWidget {
  Q_OBJECT

 public:
  enum class Orientation { horizontal, vertical };

  // Major ticks stand at least 50 points apart at magnification `m`.
  static double majorStep(double magnification);
  static int subdivisions(double majorStep);

  explicit InspectorRuler(Orientation orientation, QWidget* parent = nullptr);

  Orientation orientation() const { return orientation_; }
  void setCanvas(PixelInspectorCanvas* canvas) { canvas_ = canvas; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void drawTop(QPainter& painter);
  void drawLeft(QPainter& painter);
  double guidePosition(QPointF globalPoint) const;

  Orientation orientation_;
  QPointer<PixelInspectorCanvas> canvas_;
};

}  // namespace pictavo
