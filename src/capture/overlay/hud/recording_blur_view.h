#pragma once

#include <QWidget>

namespace pictavo {

// The backdrop behind a recording surface. X11 has no blur of what lies behind a window, so it paints the
// opaque surface colour in the surface's rounded shape; clicks pass through it.
class RecordingBlurView : public QWidget {
  Q_OBJECT

 public:
  static RecordingBlurView* make(double cornerRadius, QWidget* parent = nullptr);
  double cornerRadius() const { return cornerRadius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit RecordingBlurView(double cornerRadius, QWidget* parent);
  double cornerRadius_;
};

}  // namespace pictavo
