#pragma once

#include <QColor>
#include <QWidget>

namespace pictavo {

// The thin bar under a GIF's timer. A fraction change that would move the bar's end by less than one device
// pixel is not redrawn, which keeps a ten-per-second update cheap; exactly 0 and 1 always are.
class RecordingProgressView : public QWidget {
  Q_OBJECT

 public:
  explicit RecordingProgressView(QWidget* parent = nullptr);

  double fraction() const { return fraction_; }
  void setFraction(double fraction);
  const QColor& color() const { return color_; }
  void setColor(const QColor& color);
  // Redraws asked for so far.
  int redraws() const { return redraws_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void redraw();

  double fraction_ = 0;
  QColor color_;
  int redraws_ = 0;
};

}  // namespace pictavo
