#pragma once

#include <QWidget>

namespace pictavo {

// The accent ring over a pin while the pointer is on it; it never takes a click.
class PinHoverRing : public QWidget {
 public:
  explicit PinHoverRing(QWidget* parent);
  bool isShown() const { return shown_; }
  void setShown(bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool shown_ = false;
};

}  // namespace pictavo
