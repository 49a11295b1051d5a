#pragma once

#include <QWidget>

namespace pictavo {

// The keyboard-focus ring the setup bar moves over its focused control. Clicks pass through it.
class RecordingFocusRing : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingFocusRing(QWidget* parent = nullptr);
  double radius() const { return radius_; }
  void setRadius(double radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double radius_ = 8;
};

}  // namespace pictavo
