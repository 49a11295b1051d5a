#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace pictavo {

// The part of the unit square a zoom of `scale` shows around `focus`, pushed inside the square.
QRectF zoomWindow(double scale, QPointF focus);

// The picture on which the fixed point of a zoom is chosen: it darkens what the zoom leaves out and marks the
// point. Clicks, drags and arrow keys move the point.
class VideoFocusPad : public QWidget {
  Q_OBJECT

 public:
  explicit VideoFocusPad(QWidget* parent = nullptr);

  const QImage& image() const { return image_; }
  void setImage(const QImage& image);
  double scale() const { return scale_; }
  void setScale(double scale);
  QRectF kept() const { return kept_; }
  void setKept(QRectF kept);
  QPointF focus() const { return focus_; }
  void setFocusPoint(QPointF focus);

  // (focus, final): final false while the button is down, true on release and for every arrow key.
  std::function<void(QPointF, bool)> onChange;

  QRectF pictureRect() const;
  // The zoom's window in view coordinates.
  QRectF windowInView() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return int(std::lround(width * 0.5625)); }
  QSize sizeHint() const override { return {240, 135}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void handlePointer(QPointF at, bool final);

  QImage image_;
  double scale_ = 2.0;
  QRectF kept_{0, 0, 1, 1};
  QPointF focus_{0.5, 0.5};
};

}  // namespace pictavo
