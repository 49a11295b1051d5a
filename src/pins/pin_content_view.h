#pragma once

#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

namespace pictavo {

class PinHoverRing;
class PinWindowController;

// Draws a pin's picture and turns mouse, wheel, pinch, keys and a screen reader's actions into the pin's
// operations.
class PinContentView : public QWidget {
  Q_OBJECT

 public:
  PinContentView(const QImage& image, QSizeF pinnedSize, PinWindowController* owner);

  // The pin's menu at the view's centre, as a screen reader's show-menu opens it; false without a pin or a
  // shown window.
  bool showMenu();

  PinHoverRing* hoverRing() const { return hoverRing_; }
  bool isHovered() const { return hovered_; }
  void setHovered(bool hovered) { hovered_ = hovered; }
  void updateHoverRing();
  // The picture drawn: a reduced copy when the picture is far denser than the pin.
  const QImage& displayImage();
  // The picture at the view's device size, once a worker has made it; none before.
  const std::optional<QImage>& scaledCopy() const { return scaled_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QImage image_;
  QPointer<PinWindowController> owner_;
  PinHoverRing* hoverRing_;
  bool hovered_ = false;
  std::optional<QImage> displayImage_;
  // Scaling a large picture smoothly takes far longer than a frame: it happens on a worker, and until it is
  // back the last copy (or the picture itself, unsmoothed) stands in.
  void requestScaledCopy(QSize size);
  std::optional<QImage> scaled_;
  // One worker at a time: while it runs, only the latest size asked for is remembered.
  std::optional<QSize> scaling_;
  std::optional<QSize> wanted_;
  QSizeF pinnedSize_;
  bool middleClickStarted_ = false;
  std::optional<QPoint> pressedAt_;
  QPoint windowAtPress_;
  bool dragging_ = false;
};

}  // namespace pictavo
