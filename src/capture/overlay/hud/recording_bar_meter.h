#pragma once

#include <QWidget>

namespace pictavo {

// The four-bar microphone level meter of the setup bar. Clicks pass through it.
class RecordingBarMeter : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize size{18, 14};

  explicit RecordingBarMeter(QWidget* parent = nullptr);

  float level() const { return level_; }
  // Redraws only when the number of lit bars changes.
  void setLevel(float level);
  int litBars() const { return litBars_; }

  // 0 for a level that is not a finite number, 4 from 1 up, else the level times 4 rounded up.
  static int litBars(float level);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float level_ = 0;
  int litBars_ = 0;
};

}  // namespace pictavo
