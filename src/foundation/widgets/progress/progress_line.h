#pragma once

#include "foundation/theme/theme.h"

#include <QPointer>
#include <QWidget>

namespace pictavo {

// The thin capsule progress bar of HUDs and cards: determinate from `fraction`, an indeterminate sweep, or
// a drain bar that shrinks to nothing over a given time (how long a card stays).
class ProgressLine : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressLine(QWidget* parent = nullptr);

  double fraction() const { return fraction_; }
  // At or above 1 is full, below 0 empty.
  void setFraction(double fraction);
  bool isIndeterminate() const { return indeterminate_; }
  void setIndeterminate(bool indeterminate);
  ThemeColor trackColor = Theme::hudTrack();
  ThemeColor barColor = Theme::accentAdaptive();

  void drain(double seconds);
  void stopDrain();

  // The child bars of the sweep and the drain, while they run.
  QWidget* sweepBar() const { return sweepBar_; }
  QWidget* drainBar() const { return drainBar_; }
  // The width of the determinate bar as drawn (0: none).
  double barWidth() const;

  QSize sizeHint() const override { return {120, 4}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void restartSweep();

  double fraction_ = 0;
  bool indeterminate_ = false;
  QPointer<QWidget> sweepBar_;
  QPointer<QWidget> drainBar_;
  int sweptWidth_ = 0;
};

}  // namespace pictavo
