#pragma once

#include <QColor>
#include <QWidget>

namespace pictavo {

// The pill's status dot: a filled circle that pulses while recording, once it is in a window and unless
// motion is reduced.
class RecordingDotView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double pulseOpacity READ pulseOpacity WRITE setPulseOpacity)

 public:
  explicit RecordingDotView(QWidget* parent = nullptr);

  const QColor& color() const { return color_; }
  // Redraws only on a change.
  void setColor(const QColor& color);
  bool pulses() const { return pulses_; }
  void setPulses(bool pulses);
  bool isPulsing() const;

  double pulseOpacity() const { return pulseOpacity_; }
  void setPulseOpacity(double opacity);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updatePulse();

  QColor color_;
  bool pulses_ = false;
  double pulseOpacity_ = 1;
};

}  // namespace pictavo
