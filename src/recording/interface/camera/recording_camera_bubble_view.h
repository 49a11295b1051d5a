#pragma once

#include "capture/engine/recording/recording_models.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace pictavo {

// The bubble's own window: the camera picture filling a circle or rounded square, mirrored like a looking
// glass, or the placeholder symbol while no camera shows. Without a compositing manager a translucent window
// paints black, so the window is cut to its shape. A press anywhere drags it.
class RecordingCameraBubbleView : public QWidget {
 public:
  RecordingCameraBubbleView(int side, CameraShape shape);

  // The latest camera picture, unmirrored; a null image shows the placeholder.
  void setPicture(const QImage& picture);
  bool showsPlaceholder() const { return picture_.isNull(); }
  const QImage& picture() const { return picture_; }
  int side() const { return side_; }
  CameraShape shape() const { return shape_; }
  // Called after each step of a drag by the user.
  std::function<void()> onDragged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int side_;
  CameraShape shape_;
  QImage picture_;
  std::optional<QPoint> dragOffset_;
};

}  // namespace pictavo
