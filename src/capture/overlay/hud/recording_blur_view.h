#pragma once

#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace pictavo {

class RecordingBlurRegion;

// The backdrop behind a recording surface, in the surface's rounded shape; clicks pass through it. Where a
// compositing manager runs, it asks the manager to blur what lies behind its window's share of the shape and
// paints nothing, so the surface above it is seen translucent over the blurred desktop; without one it paints
// the surface colour opaque, since nothing behind the window could show.
class RecordingBlurView : public QWidget {
  Q_OBJECT

 public:
  static RecordingBlurView* make(double cornerRadius, QWidget* parent = nullptr);
  ~RecordingBlurView() override;
  double cornerRadius() const { return cornerRadius_; }
  // Whether the desktop blurs behind it: decided when it is shown.
  bool blursBehind() const { return blurs_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class RecordingBlurRegion;
  explicit RecordingBlurView(double cornerRadius, QWidget* parent);
  void watchAncestors();
  // Its rounded shape in its window's device pixels while it shows and blurs, else empty.
  QRegion shapeInWindow() const;

  double cornerRadius_;
  bool blurs_ = false;
  // The window's request this view is part of, while it blurs.
  QPointer<RecordingBlurRegion> region_;
};

}  // namespace pictavo
