#pragma once

#include <QColor>
#include <QWidget>

namespace pictavo {

// The recording indicator: a red dot in a faint ring, 18 x 18, that may pulse.
class RecPulseDot : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double dotOpacity READ dotOpacity WRITE setDotOpacity)

 public:
  explicit RecPulseDot(QWidget* parent = nullptr);

  QColor color() const { return color_; }
  void setColor(const QColor& color);
  bool pulsing() const { return pulsing_; }
  // Fades between full and 0.45 opacity every 0.8 s, unless motion is reduced.
  void setPulsing(bool pulsing);
  double dotOpacity() const { return dotOpacity_; }
  void setDotOpacity(double opacity);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  bool pulsing_ = false;
  double dotOpacity_ = 1;
};

}  // namespace pictavo
