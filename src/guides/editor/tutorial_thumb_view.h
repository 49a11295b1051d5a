#pragma once

#include <QColor>
#include <QImage>

class QPainter;
#include <QWidget>

namespace pictavo {

// A step's small picture in a white rounded frame, filling the view and cropping what overflows.
class TutorialThumbView : public QWidget {
 public:
  explicit TutorialThumbView(QWidget* parent = nullptr) : QWidget(parent) {}

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  // Takes effect at the next redraw.
  void setRadius(double radius) { radius_ = radius; }
  double radius() const { return radius_; }
  // The same drawing into `bounds` of another view (the step list's rows).
  static void draw(QPainter& painter, const QRectF& bounds, const QImage& image, double radius, const QColor& border);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  double radius_ = 5;
};

}  // namespace pictavo
