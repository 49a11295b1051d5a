#pragma once

#include <QWidget>

namespace pictavo {

class RecordingBarMeter;

// A microphone symbol followed by the four-bar level meter. One accessible element, "Microphone Level";
// clicks pass through it.
class RecordingMeterView : public QWidget {
  Q_OBJECT

 public:
  // The meter's natural width plus 16.
  static constexpr int meterWidth = 34;

  explicit RecordingMeterView(QWidget* parent = nullptr);
  RecordingBarMeter* bars() const { return bars_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  RecordingBarMeter* bars_;
};

}  // namespace pictavo
