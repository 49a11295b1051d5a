#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <functional>

namespace pictavo {

// The magnifying scroll view around the canvas: the canvas is laid out at its size × magnification, a canvas
// smaller than the visible area stays centred, and Ctrl+wheel or a touchpad pinch magnifies about the pointer.
class EditorScrollView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr double minimumMagnification = 0.05;
  static constexpr double maximumMagnification = 8;

  explicit EditorScrollView(QWidget* parent = nullptr);

  // The canvas widget and how it learns the magnification.
  void setDocumentView(QWidget* view, std::function<void(double)> magnify);
  QWidget* documentView() const { return view_; }
  // The canvas's own (unmagnified) size; a change counts as a frame change of the canvas.
  void setDocumentSize(QSizeF size);
  QSizeF documentSize() const { return size_; }

  double magnification() const { return magnification_; }
  // Clamped; the document point at the centre of the visible area stays there.
  void setMagnification(double magnification);
  void setMagnification(double magnification, QPointF anchorInViewport);

  // Where the document's origin sits in the viewport (the centring of a small document included).
  QPointF documentOrigin() const;
  // The visible area's centre in document points.
  QPointF visibleCentre() const;

  std::function<void()> onBoundsChanged;      // scrolled or magnified
  std::function<void()> onFrameChanged;       // the scroll view was resized
  std::function<void()> onDocumentResized;    // the canvas changed its size
  std::function<void()> onLiveMagnifyEnded;   // a pinch or Ctrl+wheel ended

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void updateGeometry_();
  QSizeF contentSize() const;

  QPointer<QWidget> view_;
  std::function<void(double)> magnify_;
  QSizeF size_;
  double magnification_ = 1;
  bool pinching_ = false;
};

}  // namespace pictavo
