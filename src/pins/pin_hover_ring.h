#pragma once

#include <QWidget>

namespace pictavo {

// The accent ring over a pin while the pointer is on it: it fades in over 0.12 s and out over 0.18 s, and it
// never takes a click.
class PinHoverRing : public QWidget {
 public:
  explicit PinHoverRing(QWidget* parent);
  bool isShown() const { return shown_; }
  void setShown(bool shown);
  // How much of the ring shows now, 0 to 1.
  double presence() const { return presence_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool shown_ = false;
  double presence_ = 0;
};

}  // namespace pictavo
